// What the store leaves in the registry, read back as regedit and Windows' autostart see
// it, and what it makes of values that other programs (an installer, regedit) wrote.
#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"
#include "platform/StoreErrorOf.h"
#include "platform/TestUserProfile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using platform::OpenSettingsStore;
using platform::RootKey;
using platform::StoreAccess;
using platform::StoreError;
using platform::ValueType;
using Bytes = std::vector<BYTE>;

const wchar_t* const kSettingsPath = L"Software\\Brevant\\Taskvale";
const wchar_t* const kRunPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct RawValue {
    DWORD type = REG_NONE;
    Bytes data;
    bool operator==(const RawValue&) const = default;
};

// gtest uses this to print values that differ. The cast matters because a BYTE would otherwise be
// written as a character instead of a number.
std::ostream& operator<<(std::ostream& out, const RawValue& value) {
    out << "type " << value.type << ",";
    for (const BYTE b : value.data)
        out << ' ' << static_cast<int>(b);
    return out;
}

// The value is queried twice: the first call passes no buffer and only learns type and size, the
// second fills a buffer of that size. A missing key, a missing value and a failed read all come
// back as nullopt. The 64-bit view is named outright, as in WriteRaw, so both helpers look at the
// same place whatever the bitness of the test program.
std::optional<RawValue> ReadRaw(const wchar_t* key, const wchar_t* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue value;
    DWORD size = 0;
    LONG result = RegQueryValueExW(handle, name, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.data.resize(size);
        result = RegQueryValueExW(handle, name, nullptr, &value.type, value.data.data(), &size);
        // The second query sets size to the number of bytes it really delivered, so the buffer is
        // cut to that.
        value.data.resize(size);
    }
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Creates the key if it is not there yet. An ASSERT needs a function returning void and leaves
// only this helper, so the calling test runs on after a failure here.
void WriteRaw(const wchar_t* key, const wchar_t* name, const RawValue& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE | KEY_WOW64_64KEY, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // An EXPECT rather than an ASSERT, because the handle must still be closed when setting the
    // value fails.
    EXPECT_EQ(
        RegSetValueExW(handle, name, 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size())),
        ERROR_SUCCESS);
    RegCloseKey(handle);
}

// Gives the bytes as the registry holds them, two for each wchar_t. With the terminator L"ab"
// becomes 6 bytes, without it 4. Reading one character past size() is allowed because c_str() ends
// in a null.
Bytes Utf16(const std::wstring& text, bool terminated = true) {
    const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
    return Bytes(first, first + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}

// Copies the number in memory order, which is little-endian on Windows: 15 becomes 0F 00 00 00.
Bytes DwordBytes(DWORD number) {
    Bytes bytes(sizeof number);
    std::memcpy(bytes.data(), &number, sizeof number);
    return bytes;
}

class RegistrySettingsStore : public testing::Test {
protected:
    // As a fixture member it is built before the test body runs and destroyed after the body's own
    // stores are gone. The raw helpers and the store therefore work under the same redirection
    // throughout a test.
    TestUserProfile profile;
};

TEST_F(RegistrySettingsStore, ValuesReachTheRegistryWithTheirRegistryTypes) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    ASSERT_TRUE(store->OpenKey("\\Software\\Brevant\\Taskvale", true));
    store->WriteString("executable", "C:\\Programme\\Gr\u00fc\u00dfe\\Taskvale-Zaza.exe");
    // A REG_DWORD has no sign, so -1 is expected back as its two's complement, 0xFFFFFFFF.
    store->WriteInteger("CheckSingle", -1);
    store->WriteInteger("Tray_Interval", 15);
    store->WriteBool("Tray_ShowEvery", true);
    store->WriteBinary("API-Key", {0x00, 0x01, 0xFF});
    // The same store moves on to a second key. The table below expects the next value there and
    // not under the settings key.
    ASSERT_TRUE(store->OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
    store->WriteString("Harbolt", "C:\\Program Files\\Brevant\\Taskvale-Zaza.exe");
    store->CloseKey();

    const struct {
        const wchar_t* key;
        const wchar_t* name;
        RawValue expected;
    } cases[] = {
        {kSettingsPath, L"executable", {REG_SZ, Utf16(L"C:\\Programme\\Gr\u00fc\u00dfe\\Taskvale-Zaza.exe")}},
        {kSettingsPath, L"CheckSingle", {REG_DWORD, DwordBytes(0xFFFFFFFF)}},
        {kSettingsPath, L"Tray_Interval", {REG_DWORD, DwordBytes(15)}},
        {kSettingsPath, L"Tray_ShowEvery", {REG_DWORD, DwordBytes(1)}},
        {kSettingsPath, L"API-Key", {REG_BINARY, {0x00, 0x01, 0xFF}}},
        // Unquoted and without arguments, as Windows runs it at log-on.
        {kRunPath, L"Harbolt", {REG_SZ, Utf16(L"C:\\Program Files\\Brevant\\Taskvale-Zaza.exe")}},
    };
    // A value that was never written reads as nullopt, which is unequal to any expected value, so
    // absence fails here just as a wrong type or wrong bytes do.
    for (const auto& c : cases)
        EXPECT_EQ(ReadRaw(c.key, c.name), c.expected) << c.name;
}

// Write access carries no right to query the key, so saving looks for the autostart value
// through a read-only opening.
TEST_F(RegistrySettingsStore, KeyOpenedForWritingCannotBeRead) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    ASSERT_TRUE(store->OpenKey("\\Software\\Brevant\\Taskvale", true));
    store->WriteString("executable", "C:\\Taskvale-Zaza.exe");
    // The value was written just above, so a false answer here comes from the access rights and
    // not from a missing value.
    EXPECT_FALSE(store->ValueExists("executable"));
    ASSERT_TRUE(store->OpenKeyReadOnly("\\Software\\Brevant\\Taskvale"));
    EXPECT_EQ(store->ReadString("executable"), "C:\\Taskvale-Zaza.exe");
}

TEST_F(RegistrySettingsStore, ReadsValuesThatOtherProgramsWrote) {
    const std::wstring key(L"0123456789abcdefghij");
    WriteRaw(kSettingsPath, L"API-Key", {REG_SZ, Utf16(key)});
    // The registry does not insist on a terminating null. These are 11 characters in 22 bytes, so
    // the reader has to take the length from the data size.
    WriteRaw(kSettingsPath, L"Unterminated", {REG_SZ, Utf16(L"C:\\Taskvale", false)});
    WriteRaw(kSettingsPath, L"Expandable", {REG_EXPAND_SZ, Utf16(L"%LOCALAPPDATA%\\Taskvale")});
    WriteRaw(kSettingsPath, L"Tray_Interval", {REG_DWORD, DwordBytes(120)});
    WriteRaw(kSettingsPath, L"Quad", {REG_QWORD, Bytes(8, 0x01)});
    // The length 4 is given because a plain literal would stop at the first null. With the null
    // that Utf16 adds, the data is a, 0, b, 0, 0, which is a list of two strings and its end mark.
    WriteRaw(kSettingsPath, L"Multi", {REG_MULTI_SZ, Utf16(std::wstring(L"a\0b\0", 4))});

    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    ASSERT_TRUE(store->OpenKey("\\Software\\Brevant\\Taskvale", true));
    // A key that an installer wrote in plain text.
    EXPECT_EQ(store->GetValueType("API-Key"), ValueType::String);
    EXPECT_EQ(store->ReadString("API-Key"), "0123456789abcdefghij");
    EXPECT_EQ(store->ReadString("Unterminated"), "C:\\Taskvale");
    EXPECT_EQ(store->GetValueType("Expandable"), ValueType::String);
    // The variable must come back by name: the store reports an expandable value as a string but
    // does not expand it.
    EXPECT_EQ(store->ReadString("Expandable"), "%LOCALAPPDATA%\\Taskvale");
    EXPECT_EQ(store->ReadInteger("Tray_Interval"), 120);

    // Both values exist, yet have no type the store knows. Existence and type can be asked without
    // an error, while each of the three reads must fail with a message that names the value.
    for (const std::string name : {"Quad", "Multi"}) {
        const std::string refused = "Invalid registry data type: \"" + name + "\"";
        EXPECT_TRUE(store->ValueExists(name));
        EXPECT_EQ(store->GetValueType(name), std::nullopt);
        EXPECT_EQ(StoreErrorOf([&] { store->ReadString(name); }), refused);
        EXPECT_EQ(StoreErrorOf([&] { store->ReadInteger(name); }), refused);
        EXPECT_EQ(StoreErrorOf([&] { store->ReadBinary(name); }), refused);
    }
}

TEST_F(RegistrySettingsStore, ProtectedKeyIsUnreadableInTheRegistryAndTamperingIsRefused) {
    const std::string key(64, 'K');
    const auto protection = platform::CreateUserDataProtection();
    {
        auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
        ASSERT_TRUE(store->OpenKey("\\Software\\Brevant\\Taskvale", true));
        store->WriteBinary("API-Key", protection->Protect(key, "API-Key"));
    }
    auto raw = ReadRaw(kSettingsPath, L"API-Key");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::search(raw->data.begin(), raw->data.end(), key.begin(), key.end()), raw->data.end());

    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    ASSERT_TRUE(store->OpenKey("\\Software\\Brevant\\Taskvale", true));
    EXPECT_EQ(store->GetValueType("API-Key"), ValueType::Binary);
    EXPECT_EQ(protection->Unprotect(store->ReadBinary("API-Key"), "API-Key"), key);

    raw->data[raw->data.size() / 2] ^= 0x04;
    WriteRaw(kSettingsPath, L"API-Key", *raw);
    EXPECT_EQ(protection->Unprotect(store->ReadBinary("API-Key"), "API-Key"), std::nullopt);
}

} // namespace
