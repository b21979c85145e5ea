#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"
#include "platform/StoreErrorOf.h"
#include "platform/TestUserProfile.h"
#include "platform/posix/FileMode.h"

#include <boost/json.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using platform::OpenSettingsStore;
using platform::RootKey;
using platform::StoreAccess;

// The leading backslash belongs to the path given to the store; the name of the key in the file
// starts with "Software".
const std::string kSettingsKey = "\\Software\\Brevant\\Taskvale";

// Sorted because directory_iterator promises no order, and the tests compare whole lists.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class JsonSettingsStoreFile : public testing::Test {
protected:
    // The paths below are computed from this member, so it has to come before them.
    TestUserProfile profile;
    fs::path folder = profile.Folder() / "config" / "Brevant";
    fs::path file = folder / "Taskvale.json";
};

TEST_F(JsonSettingsStoreFile, IsReadableJsonOfTypedValuesForTheUserOnly) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    ASSERT_TRUE(store->OpenKey(kSettingsKey, true));
    store->WriteInteger("CheckSingle", -1);
    store->WriteBool("Tray_ShowEvery", true);
    store->WriteString("executable", "/opt/Taskvale \"Zaza\"");
    store->WriteBinary("API-Key", {0x00, 0x01, 0x02, 0xFF});

    // A DWORD is stored without a sign, so -1 becomes 2^32 - 1 = 4294967295. Binary data is stored
    // as Base64: the bytes 00 01 02 give "AAEC", and the single FF left over gives "/w==".
    const json::value expected = json::parse(R"({"Software\\Brevant\\Taskvale": {
        "CheckSingle": {"type": "REG_DWORD", "data": 4294967295},
        "Tray_ShowEvery": {"type": "REG_DWORD", "data": 1},
        "executable": {"type": "REG_SZ", "data": "/opt/Taskvale \"Zaza\""},
        "API-Key": {"type": "REG_BINARY", "data": "AAEC/w=="}}})");
    const std::string text = ReadTestFile(file);
    // Compares parsed values, for which spacing and the order of members do not matter. The layout
    // is checked on the raw text instead.
    EXPECT_EQ(json::parse(text), expected);
    EXPECT_NE(text.find("\n        \"CheckSingle\": "), std::string::npos) << "one value per line:\n" << text;
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"Taskvale.json"}) << "temporary file left behind";
}

TEST_F(JsonSettingsStoreFile, ReadsNumbersWrittenByHand) {
    WriteTestFile(file, R"({"Software\\Brevant\\Taskvale": {
        "CheckDouble": {"type": "REG_DWORD", "data": 4294967295},
        "Tray_Interval": {"type": "REG_DWORD", "data": 0}}})");
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(kSettingsKey));
    // 4294967295 has the same 32 bits as -1, and ReadInteger returns the signed number.
    EXPECT_EQ(store->ReadInteger("CheckDouble"), -1);
    EXPECT_FALSE(store->ReadBool("Tray_Interval"));
}

TEST_F(JsonSettingsStoreFile, FirstStartLeavesAnEmptyKey) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    // Opening with the flag saves the new key at once, before there is a value to write and even
    // with read access.
    ASSERT_TRUE(store->OpenKey(kSettingsKey, true));
    EXPECT_EQ(json::parse(ReadTestFile(file)), json::parse(R"({"Software\\Brevant\\Taskvale": {}})"));
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(JsonSettingsStoreFile, DocumentThatIsNoObjectOfObjectsIsMovedAsideOnceAndSaid) {
    const std::vector<std::string> broken{
        "{\"Software\\\\Brevant\\\\Taskvale\": {",
        "[]",
        R"({"Software\\Brevant\\Taskvale": {}, "Software\\Other": 5})",
        "{\"Notes\": \"" + std::string(1 << 20, 'x') + "\"}",
    };
    std::vector<std::string> expectedNames;
    for (std::size_t i = 0; i < broken.size(); ++i) {
        WriteTestFile(file, broken[i]);
        auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
        EXPECT_FALSE(store->OpenKeyReadOnly(kSettingsKey)) << i;
        EXPECT_TRUE(store->OpenKey(kSettingsKey, true));
        const std::string aside =
            i == 0 ? "Taskvale.json.corrupt" : "Taskvale.json.corrupt." + std::to_string(i);
        EXPECT_EQ(ReadTestFile(folder / aside), broken[i]);
        EXPECT_EQ(
            store->TakeNotices(),
            (std::vector<platform::Notice>{{platform::Notice::Kind::SettingsSetAside,
                                            (folder / "Taskvale.json").string(), (folder / aside).string()}}))
            << i;
        EXPECT_TRUE(OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read)->TakeNotices().empty());
        expectedNames.push_back(aside);
    }
    expectedNames.push_back("Taskvale.json");
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(NamesIn(folder), expectedNames);
}

// What the registry would hold after regedit or another program: every value reads as the
// registry reads it, or fails alone, and a save writes back what it does not write itself.
TEST_F(JsonSettingsStoreFile, ValuesOfOtherTypesOrMalformedFailAloneAndSurviveSaves) {
    // Names the read that must succeed. Refused means that reading as text, as a number and as
    // bytes must each throw.
    enum class Read { Integer, Text, Refused };
    // A DWORD may be written signed or unsigned, so -2147483648 to 4294967295 is accepted, and
    // what exceeds the signed range wraps: 4294967295 reads as -1. One step outside, 4294967296
    // and -2147483649 are refused rather than cut to 32 bits.
    const struct {
        const char* name;
        const char* json;
        Read read;
        std::int32_t number;
        const char* text;
    } values[] = {
        {"CheckSingle", R"({"type": "REG_DWORD", "data": -1})", Read::Integer, -1, ""},
        {"Lowest", R"({"type": "REG_DWORD", "data": -2147483648})", Read::Integer, INT32_MIN, ""},
        {"Highest", R"({"type": "REG_DWORD", "data": 4294967295})", Read::Integer, -1, ""},
        {"Expandable", R"({"type": "REG_EXPAND_SZ", "data": "%HOME%/Taskvale"})", Read::Text, 0,
         "%HOME%/Taskvale"},
        {"Quad", R"({"type": "REG_QWORD", "data": 5})", Read::Refused, 0, ""},
        {"Multi", R"({"type": "REG_MULTI_SZ", "data": ["a", "b"]})", Read::Refused, 0, ""},
        {"NoType", R"({"data": 1})", Read::Refused, 0, ""},
        {"NoData", R"({"type": "REG_DWORD"})", Read::Refused, 0, ""},
        {"AboveDword", R"({"type": "REG_DWORD", "data": 4294967296})", Read::Refused, 0, ""},
        {"BelowDword", R"({"type": "REG_DWORD", "data": -2147483649})", Read::Refused, 0, ""},
        {"NumberAsText", R"({"type": "REG_DWORD", "data": "5"})", Read::Refused, 0, ""},
        {"NotBase64", R"({"type": "REG_BINARY", "data": "not base64!"})", Read::Refused, 0, ""},
        {"NoObject", "7", Read::Refused, 0, ""},
    };
    // The other key holds a type that has no read method here; it must come through the saves
    // below unchanged.
    std::string document = R"({"Software\\Other": {"Odd": {"type": "REG_NONE", "data": null}},
                                "Software\\Brevant\\Taskvale": {)";
    // The first element has the same address as the array, which is how it is found and left
    // without a comma.
    for (const auto& value : values)
        document += std::string(&value == values ? "" : ", ") + "\"" + value.name + "\": " + value.json;
    WriteTestFile(file, document + "}}");

    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    ASSERT_TRUE(store->OpenKey(kSettingsKey, true));
    for (const auto& value : values) {
        // Existence depends on the name alone, so it holds for values that cannot be read as well.
        EXPECT_TRUE(store->ValueExists(value.name)) << value.name;
        const std::string refused = "Invalid registry data type: \"" + std::string(value.name) + "\"";
        switch (value.read) {
        case Read::Integer:
            EXPECT_EQ(store->ReadInteger(value.name), value.number) << value.name;
            break;
        case Read::Text:
            // An expandable text counts as a plain one, and %HOME% comes back as written, with
            // nothing put in its place.
            EXPECT_EQ(store->GetValueType(value.name), platform::ValueType::String);
            EXPECT_EQ(store->ReadString(value.name), value.text);
            break;
        case Read::Refused:
            // Asking for the type does not throw for a malformed value; the reads that follow do.
            EXPECT_EQ(store->GetValueType(value.name), std::nullopt) << value.name;
            EXPECT_EQ(StoreErrorOf([&] { store->ReadString(value.name); }), refused);
            EXPECT_EQ(StoreErrorOf([&] { store->ReadInteger(value.name); }), refused);
            EXPECT_EQ(StoreErrorOf([&] { store->ReadBinary(value.name); }), refused);
            break;
        }
    }
    // Thirteen odd or unusual values are still no reason to set the document aside.
    EXPECT_TRUE(store->TakeNotices().empty());

    store->WriteInteger("Tray_Interval", 3);
    // This value was refused above, yet it can be overwritten, and then it is an ordinary number.
    store->WriteInteger("NoData", 4);
    const json::object saved = json::parse(ReadTestFile(file)).as_object();
    EXPECT_EQ(saved.at("Software\\Other"), json::parse(R"({"Odd": {"type": "REG_NONE", "data": null}})"));
    const json::object& settings = saved.at("Software\\Brevant\\Taskvale").as_object();
    for (const auto& value : values) {
        // NoData has just been replaced, so its old JSON no longer applies and it is compared
        // after the loop. The Integer entries are left out of this comparison.
        if (value.read != Read::Integer && std::string(value.name) != "NoData") {
            EXPECT_EQ(settings.at(value.name), json::parse(value.json)) << value.name;
        }
    }
    EXPECT_EQ(settings.at("NoData"), json::parse(R"({"type": "REG_DWORD", "data": 4})"));
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"Taskvale.json"});
}

// A save killed half-way leaves its temporary file, a copy of the settings with the
// protected key. Those of a save running in another process stay.
TEST_F(JsonSettingsStoreFile, TemporaryFilesOfKilledSavesAreRemovedAtTheNextStart) {
    const fs::path keyFolder = profile.Folder() / "data" / "Brevant" / "Taskvale";
    // An old file is dated one hour back, so that its age sets it apart from one that a save may
    // have made just now.
    const auto made = [](const fs::path& path, bool old) {
        WriteTestFile(path, "{}");
        if (old)
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        return path;
    };
    // The two killed files are old and not locked, so they go. The other three stay for one reason
    // each: justMade is too young, running is locked, and othersNamed lacks the six-character
    // ending of the temporary names.
    const fs::path killed = made(folder / ".Taskvale.json.a1B2c3", true);
    const fs::path killedKey = made(keyFolder / ".protection.key.Zz9Yy8", true);
    const fs::path justMade = made(folder / ".Taskvale.json.d4E5f6", false);
    const fs::path running = made(folder / ".Taskvale.json.g7H8i9", true);
    const fs::path othersNamed = made(folder / ".Taskvale.json.bak", true);
    // An flock belongs to this open file and not to the process, so a cleanup that opens the file
    // for itself meets the lock even though it runs in the same process.
    const int runningSave = open(running.c_str(), O_RDONLY);
    ASSERT_EQ(flock(runningSave, LOCK_EX), 0);

    // Creating the two objects is enough to clean up: no key is opened, nothing is saved or
    // protected, and the results are dropped at once.
    OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    platform::CreateUserDataProtection();
    // Closing gives up the lock, so it has to come after both calls. Before them, the running file
    // would look like one that a killed save had left.
    close(runningSave);

    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(killedKey));
    EXPECT_TRUE(fs::exists(justMade));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(othersNamed));
}

TEST_F(JsonSettingsStoreFile, UncreatableLocationOpensNoKey) {
    // No folder can be made beneath a plain file, whatever rights the user has, so the failure
    // does not depend on permissions and also occurs for root.
    WriteTestFile(profile.Folder() / "plain file", "");
    SetTestEnvironmentVariable("XDG_CONFIG_HOME", (profile.Folder() / "plain file").string());
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    EXPECT_FALSE(store->OpenKey(kSettingsKey, true));
    // After the failed open, a write throws instead of losing the value silently.
    EXPECT_THROW(store->WriteString("API-Key", "x"), platform::StoreError);
}

// The autostart entry is not the store's: a key of that name is a key like any other.
TEST_F(JsonSettingsStoreFile, RunKeyIsAKeyLikeAnyOther) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    ASSERT_TRUE(store->OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
    store->WriteString("Harbolt", "/opt/taskvale");
    // The value must land in the settings file and leave no autostart entry behind.
    EXPECT_FALSE(fs::exists(profile.Folder() / "config" / "autostart"));
    EXPECT_NE(ReadTestFile(file).find("/opt/taskvale"), std::string::npos);
}

} // namespace
