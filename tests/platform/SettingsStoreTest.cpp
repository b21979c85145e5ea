/*
 * Pins down what a settings store promises through its interface, without looking at how values
 * are kept. To show that a value was really saved, the tests write it through one store and read
 * it through another that is opened later. The fixture gives each test a fresh profile, so it
 * starts with no key and no values. Failure shows in two ways: opening a key or deleting a value
 * returns false, while a refused read or write throws a StoreError whose message names the value.
 */
#include "platform/SettingsStore.h"
#include "platform/StoreErrorOf.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using platform::OpenSettingsStore;
using platform::RootKey;
using platform::StoreAccess;
using platform::StoreError;
using platform::ValueType;

const std::string kSettingsKey = "\\Software\\Brevant\\Taskvale";

// Makes the key when it is missing. A key that does not open is recorded as a failure, but the
// store is still returned and the test goes on.
std::unique_ptr<platform::SettingsStore> OpenAt(StoreAccess access, const std::string& key = kSettingsKey) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, access);
    if (!store->OpenKey(key, true))
        ADD_FAILURE() << "cannot open " << key;
    return store;
}

class SettingsStoreContract : public testing::Test {
protected:
    TestUserProfile profile;
};

TEST_F(SettingsStoreContract, EachTypeSurvivesAFreshStore) {
    // The zero bytes at both ends would be lost if the data were handled as a C string.
    const std::vector<std::uint8_t> bytes{0, 1, 2, 0xFF, 0};
    {
        auto store = OpenAt(StoreAccess::Write);
        store->WriteString("executable", "C:\\Programme\\Grüße \"x\".exe");
        store->WriteString("Empty", "");
        store->WriteInteger("CheckSingle", -1);
        // The two ends of the signed 32-bit range show that the sign survives, although the type
        // is reported as a DWord.
        store->WriteInteger("Lowest", std::numeric_limits<std::int32_t>::min());
        store->WriteInteger("Highest", std::numeric_limits<std::int32_t>::max());
        store->WriteBool("Tray_ShowEvery", true);
        store->WriteBool("Tray_OpenEveryUpdate", false);
        store->WriteBinary("API-Key", bytes);
        store->WriteBinary("NoBytes", {});
        store->WriteInteger("Tray_Interval", 5);
        // A second write under the same name replaces the first, so 7 is read below and not 5.
        store->WriteInteger("Tray_Interval", 7);
    }
    auto store = OpenAt(StoreAccess::Read);
    EXPECT_EQ(store->ReadString("executable"), "C:\\Programme\\Grüße \"x\".exe");
    EXPECT_EQ(store->ReadString("Empty"), "");
    EXPECT_EQ(store->ReadInteger("CheckSingle"), -1);
    EXPECT_EQ(store->ReadInteger("Lowest"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->ReadInteger("Highest"), std::numeric_limits<std::int32_t>::max());
    // A bool has no type of its own: true is kept as the number 1 and can be read either way.
    EXPECT_EQ(store->ReadInteger("Tray_ShowEvery"), 1);
    EXPECT_TRUE(store->ReadBool("Tray_ShowEvery"));
    EXPECT_FALSE(store->ReadBool("Tray_OpenEveryUpdate"));
    // A number other than 1 also reads as true, here -1.
    EXPECT_TRUE(store->ReadBool("CheckSingle"));
    EXPECT_EQ(store->ReadBinary("API-Key"), bytes);
    EXPECT_TRUE(store->ReadBinary("NoBytes").empty());
    EXPECT_EQ(store->ReadInteger("Tray_Interval"), 7);
    EXPECT_EQ(store->GetValueType("executable"), ValueType::String);
    EXPECT_EQ(store->GetValueType("Tray_Interval"), ValueType::DWord);
    EXPECT_EQ(store->GetValueType("API-Key"), ValueType::Binary);
    // Asking for the type of a missing value is no error, unlike reading it as a number.
    EXPECT_EQ(store->GetValueType("Missing"), std::nullopt);
}

TEST_F(SettingsStoreContract, ReadOfAnotherTypeIsRefusedNamingTheValue) {
    {
        auto writer = OpenAt(StoreAccess::Write);
        writer->WriteInteger("Tray_Interval", 5);
        writer->WriteString("API-Key", "plain key text");
    }
    // The registry gives a key opened for writing no right to read it.
    auto store = OpenAt(StoreAccess::Read);
    const std::string wrongNumber = "Invalid registry data type: \"Tray_Interval\"";
    // The stored 5 could be turned into the text "5", but the read is refused rather than
    // converted.
    EXPECT_EQ(StoreErrorOf([&] { store->ReadString("Tray_Interval"); }), wrongNumber);
    EXPECT_EQ(StoreErrorOf([&] { store->ReadBinary("Tray_Interval"); }), wrongNumber);
    EXPECT_EQ(StoreErrorOf([&] { store->ReadInteger("API-Key"); }),
              "Invalid registry data type: \"API-Key\"");
    EXPECT_EQ(StoreErrorOf([&] { store->ReadBool("API-Key"); }), "Invalid registry data type: \"API-Key\"");
    // As with the registry: a missing text reads as empty, a missing number is an error.
    EXPECT_EQ(store->ReadString("Missing"), "");
    EXPECT_EQ(StoreErrorOf([&] { store->ReadInteger("Missing"); }),
              "Invalid registry data type: \"Missing\"");
}

TEST_F(SettingsStoreContract, ReadOnlyAccessRefusesWrites) {
    // The temporary store is destroyed at the end of this statement, before the reader opens the
    // key.
    OpenAt(StoreAccess::Write)->WriteString("API-Key", "kept");
    const std::string refused = "Failed to set data for value \"API-Key\"";

    auto reader = OpenAt(StoreAccess::Read);
    EXPECT_EQ(StoreErrorOf([&] { reader->WriteString("API-Key", "x"); }), refused);
    EXPECT_EQ(StoreErrorOf([&] { reader->WriteInteger("API-Key", 1); }), refused);
    EXPECT_EQ(StoreErrorOf([&] { reader->WriteBinary("API-Key", {1}); }), refused);
    // A refused delete returns false, where a refused write throws.
    EXPECT_FALSE(reader->DeleteValue("API-Key"));

    auto writer = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    // Write access of the store is not enough: the key itself was opened for reading, and that
    // decides about the writes.
    ASSERT_TRUE(writer->OpenKeyReadOnly(kSettingsKey));
    EXPECT_EQ(StoreErrorOf([&] { writer->WriteBool("API-Key", true); }), refused);
    writer->CloseKey();
    // With no key open, a write fails with the same message as one that is refused.
    EXPECT_EQ(StoreErrorOf([&] { writer->WriteString("API-Key", "x"); }), refused);

    EXPECT_EQ(OpenAt(StoreAccess::Read)->ReadString("API-Key"), "kept");
}

TEST_F(SettingsStoreContract, MissingKeyIsCreatedEmptyOnlyWhenAllowed) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    EXPECT_FALSE(store->OpenKeyReadOnly(kSettingsKey));
    EXPECT_FALSE(store->OpenKey(kSettingsKey, false));
    // The flag makes the key even through a store that was opened for reading.
    EXPECT_TRUE(store->OpenKey(kSettingsKey, true));
    EXPECT_FALSE(store->ValueExists("API-Key"));

    auto later = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    // A second store finds the key, so it was saved and not just remembered by the first. The path
    // lacks the leading backslash and still names the same key.
    EXPECT_TRUE(later->OpenKeyReadOnly("Software\\Brevant\\Taskvale"));
    EXPECT_FALSE(later->ValueExists("API-Key"));
}

TEST_F(SettingsStoreContract, DeletedValueIsGone) {
    auto store = OpenAt(StoreAccess::Write);
    store->WriteString("Harbolt", "x");
    store->WriteInteger("Tray_Interval", 3);
    EXPECT_TRUE(store->DeleteValue("Harbolt"));
    EXPECT_FALSE(store->ValueExists("Harbolt"));
    // The result tells whether something was deleted, so a second delete of the same name returns
    // false.
    EXPECT_FALSE(store->DeleteValue("Harbolt"));

    auto later = OpenAt(StoreAccess::Read);
    EXPECT_FALSE(later->ValueExists("Harbolt"));
    EXPECT_TRUE(later->ValueExists("Tray_Interval"));
}

} // namespace
