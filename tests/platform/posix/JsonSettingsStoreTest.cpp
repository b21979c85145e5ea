#include "platform/SettingsStore.h"
#include "platform/TestUserProfile.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using platform::OpenSettingsStore;
using platform::RootKey;
using platform::StoreAccess;

const std::string kSettingsKey = "\\Software\\Brevant\\Taskvale";
const std::string kAutostartKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class JsonSettingsStoreFile : public testing::Test {
protected:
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

    const json::value expected = json::parse(R"({"Software\\Brevant\\Taskvale": {
        "CheckSingle": {"type": "REG_DWORD", "data": 4294967295},
        "Tray_ShowEvery": {"type": "REG_DWORD", "data": 1},
        "executable": {"type": "REG_SZ", "data": "/opt/Taskvale \"Zaza\""},
        "API-Key": {"type": "REG_BINARY", "data": "AAEC/w=="}}})");
    const std::string text = ReadTestFile(file);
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
    EXPECT_EQ(store->ReadInteger("CheckDouble"), -1);
    EXPECT_FALSE(store->ReadBool("Tray_Interval"));
}

TEST_F(JsonSettingsStoreFile, FirstStartLeavesAnEmptyKey) {
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    ASSERT_TRUE(store->OpenKey(kSettingsKey, true));
    EXPECT_EQ(json::parse(ReadTestFile(file)), json::parse(R"({"Software\\Brevant\\Taskvale": {}})"));
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(JsonSettingsStoreFile, UnreadableDocumentIsMovedAsideAndTheStoreStartsEmpty) {
    const std::vector<std::string> broken{
        "{\"Software\\\\Brevant\\\\Taskvale\": {",
        "[]",
        R"({"Software\\Brevant\\Taskvale": {"Tray_Interval": {"type": "REG_DWORD", "data": "5"}}})",
        R"({"Software\\Brevant\\Taskvale": {"Tray_Interval": {"type": "REG_DWORD", "data": -1}}})",
        R"({"Software\\Brevant\\Taskvale": {"API-Key": {"type": "REG_BINARY", "data": "not base64!"}}})",
        R"({"Software\\Brevant\\Taskvale": {"API-Key": {"type": "REG_MULTI_SZ", "data": "x"}}})",
    };
    std::vector<std::string> expectedNames;
    for (std::size_t i = 0; i < broken.size(); ++i) {
        WriteTestFile(file, broken[i]);
        auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
        EXPECT_FALSE(store->OpenKeyReadOnly(kSettingsKey)) << broken[i];
        EXPECT_TRUE(store->OpenKey(kSettingsKey, true));
        EXPECT_FALSE(store->ValueExists("Tray_Interval"));
        const std::string aside =
            i == 0 ? "Taskvale.json.corrupt" : "Taskvale.json.corrupt." + std::to_string(i);
        EXPECT_EQ(ReadTestFile(folder / aside), broken[i]);
        expectedNames.push_back(aside);
    }
    expectedNames.push_back("Taskvale.json");
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(NamesIn(folder), expectedNames);
}

TEST_F(JsonSettingsStoreFile, UncreatableLocationOpensNoKey) {
    WriteTestFile(profile.Folder() / "plain file", "");
    SetTestEnvironmentVariable("XDG_CONFIG_HOME", (profile.Folder() / "plain file").string());
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    EXPECT_FALSE(store->OpenKey(kSettingsKey, true));
    EXPECT_THROW(store->WriteString("API-Key", "x"), platform::StoreError);
    ASSERT_TRUE(store->OpenKey(kAutostartKey, true));
    EXPECT_FALSE(store->ValueExists("Harbolt"));
    EXPECT_THROW(store->WriteString("Harbolt", "/opt/taskvale"), platform::StoreError);
}

TEST_F(JsonSettingsStoreFile, AutostartValueIsADesktopEntry) {
    const fs::path entry = profile.Folder() / "config" / "autostart" / "Harbolt.desktop";
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    ASSERT_TRUE(store->OpenKey(kAutostartKey, true));
    store->WriteString("Harbolt", "/opt/Task vale/\"q\" $H `x` \\b 50%.bin");

    // Exec quoting first, then the string escapes, which double every backslash.
    EXPECT_EQ(ReadTestFile(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Taskvale-Zaza\n"
              "Exec=\"/opt/Task vale/\\\\\"q\\\\\" \\\\$H \\\\`x\\\\` \\\\\\\\b 50%%.bin\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(ModeOf(entry), 0600u);
    EXPECT_THROW(store->WriteInteger("Harbolt", 1), platform::StoreError);
    EXPECT_THROW(store->WriteString("../escape", "/opt/x"), platform::StoreError);
    EXPECT_FALSE(fs::exists(profile.Folder() / "config" / "escape.desktop"));

    EXPECT_TRUE(store->DeleteValue("Harbolt"));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(file)) << "the autostart key is not part of the settings document";
}

TEST_F(JsonSettingsStoreFile, ReadsAnAutostartEntryWrittenByOthers) {
    const fs::path autostart = profile.Folder() / "config" / "autostart";
    WriteTestFile(autostart / "Plain.desktop", "[Desktop Entry]\nName=x\nExec=/usr/bin/taskvale %U\n");
    WriteTestFile(autostart / "Quoted.desktop",
                  "[Other]\nExec=wrong\n[Desktop Entry]\nExec = \"/opt/a b/\\\\$x\" --flag\n");
    auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(kAutostartKey));
    EXPECT_EQ(store->ReadString("Plain"), "/usr/bin/taskvale");
    EXPECT_EQ(store->ReadString("Quoted"), "/opt/a b/$x");
    EXPECT_EQ(store->ReadString("Absent"), "");
}

} // namespace
