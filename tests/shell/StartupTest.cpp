#include "ShellFixture.h"

#include "forms/uLoadForm.h"
#include "platform/Timer.h"

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <functional>

namespace {

// The shortest key that start-up accepts; the ten-character case below drops the last letter and
// is refused.
const std::string kKey11 = "abcdefghijk";
const std::string kKey64 = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";

// One way to provide a key, with the outcome expected from it. The steps value is checked twice: 6
// steps mean six pauses of 100 ms and a loading position of 60.
struct StartupCase {
    const char* name;
    std::function<void(ShellFixture&)> arrange;
    bool windowShown;
    std::string apiKey;
    int steps;
};

// GoogleTest finds this by argument lookup and shows the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const StartupCase& c, std::ostream* out) {
    *out << c.name;
}

class StartupPaths : public ShellFixture, public testing::WithParamInterface<StartupCase> {
public:
    void StoreKey(const std::string& key) { StoreProtectedKey(key); }
    // The ini file is looked for in the folder of the executable path, which is the fixture's own
    // and not that of the test binary.
    void WriteIni(const std::string& content) {
        WriteFile(std::filesystem::path(executablePath).parent_path() / "settings.ini", content);
    }
};

TEST_P(StartupPaths, EndsHiddenOrOnTheSettingsPageWithTheKeyFound) {
    GetParam().arrange(*this);
    auto program = Start();

    EXPECT_EQ(program->FormTrayIcon().isVisible(), GetParam().windowShown);
    EXPECT_EQ(program->Session().ApiKey(), GetParam().apiKey);
    EXPECT_EQ(KeyField(*program)->text().toStdString(), GetParam().apiKey);
    // Compares the whole list, so a missing pause, an extra one and one of another length all
    // fail.
    EXPECT_EQ(desktop.pauses, std::vector<int>(GetParam().steps, 100)) << "one 100 ms pause per step";
    ASSERT_TRUE(program->LoadForm());
    EXPECT_FALSE(program->LoadForm()->isVisible());
    EXPECT_EQ(LoadingText(*program->LoadForm()), "Lade Anwendung");
    EXPECT_EQ(LoadingPosition(*program->LoadForm()), 10 * GetParam().steps);
    EXPECT_TRUE(desktop.errorReports.empty());
    EXPECT_FALSE(program->FormTrayIcon().HidesOnFirstShow());
}

// A used key gives a hidden window after 6 steps. A refused one gives an empty key, the settings
// page and a seventh step. The cast holds because the only caller of arrange in this suite passes
// a StartupPaths fixture.
StartupCase StoredKey(const char* name, std::string key, bool used) {
    return {name, [key](ShellFixture& f) { static_cast<StartupPaths&>(f).StoreKey(key); }, !used,
            used ? key : std::string(), used ? 6 : 7};
}

// The window is shown even when the ini file supplies a usable key, unlike with a stored key, and
// the start takes 7 steps either way.
StartupCase Ini(const char* name, std::string content, std::string key) {
    return {name, [content](ShellFixture& f) { static_cast<StartupPaths&>(f).WriteIni(content); }, true, key,
            7};
}

INSTANTIATE_TEST_SUITE_P(
    , StartupPaths,
    testing::Values(StoredKey("StoredKeyOf11Characters", kKey11, true),
                    StoredKey("StoredKeyOf10Characters", "abcdefghij", false),
                    StoredKey("StoredKeyOf64Characters", kKey64, true),
                    StartupCase{"PlainTextStoredKey",
                                [](ShellFixture&) {
                                    ShellFixture::SettingsKey()->WriteString("API-Key", kKey11 + "x");
                                },
                                false, kKey11 + "x", 6},
                    StartupCase{"TamperedStoredKey",
                                [](ShellFixture& f) {
                                    auto bytes = f.protection->Protect(kKey64, "API-Key");
                                    bytes.back() ^= 0x01;
                                    ShellFixture::SettingsKey()->WriteBinary("API-Key", bytes);
                                },
                                true, "", 7},
                    Ini("IniWithQuotedKey", "[Anwender]\nAPI=\"" + kKey64 + "\"\n", kKey64),
                    Ini("IniWithUpperCaseSection", "[ANWENDER]\napi=" + kKey11 + "\n", kKey11),
                    Ini("IniWithEmptyEntry", "[Anwender]\nAPI=\n", ""),
                    Ini("IniWithoutTheEntry", "[Anwender]\nUser=x\n", ""),
                    StartupCase{"NothingAnywhere", [](ShellFixture&) {}, true, "", 7},
                    StartupCase{"SettingsKeyCannotBeOpened",
                                [](ShellFixture& f) {
                                    WriteFile(f.home / "not-a-folder", "x");
                                    setenv("XDG_CONFIG_HOME", (f.home / "not-a-folder").c_str(), 1);
                                },
                                false, "", 5}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

using Startup = ShellFixture;

// The two places hold different keys, both long enough to be accepted, so the session's key tells
// which one was taken.
TEST_F(Startup, StoredKeyWinsOverIniAndIniIsNotRead) {
    StoreProtectedKey(kKey11);
    WriteFile(std::filesystem::path(executablePath).parent_path() / "settings.ini",
              "[Anwender]\nAPI=" + kKey64);
    auto program = Start();
    EXPECT_EQ(program->Session().ApiKey(), kKey11);
}

TEST_F(Startup, FirstStartLeavesAnEmptySettingsKeyBehind) {
    auto program = Start();
    auto store = Store(platform::StoreAccess::Read);
    // Opening for reading succeeds only if the key exists, so this shows that start-up created it;
    // the missing value shows that no defaults were written into it.
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    EXPECT_FALSE(store->ValueExists("Tray_Interval"));
}

TEST_F(Startup, CaptionsCarryTheVersion) {
    auto program = Start();
    EXPECT_EQ(program->FormTrayIcon().windowTitle().toStdString(), "Taskvale-Zaza " TASKVALE_VERSION_TEXT);
    // The loading window's caption has no space before the version, while the main window's has
    // one.
    EXPECT_EQ(program->LoadForm()->windowTitle().toStdString(), "Taskvale-Zaza" TASKVALE_VERSION_TEXT);
}

// With nothing stored the controls keep their laid-out state. The interval is 0 minutes although
// the slider shows 1, the label still reads as its own name, and the first poll is due after 10 s
// instead of the 30 s used with a stored interval.
TEST_F(Startup, LaidOutStateWhenNothingIsStored) {
    auto program = Start();
    EXPECT_EQ(program->Poll().IntervalMinutes, 0);
    EXPECT_EQ(program->Poll().Timer1->Interval(), 10000);
    EXPECT_TRUE(program->Poll().Timer1->Enabled());
    EXPECT_EQ(Slider(*program)->value(), 1);
    EXPECT_EQ(On<QLabel>(*program, "LaInterval")->text(), "LaInterval");
    EXPECT_EQ(Combo(*program, "CheckSingle")->currentIndex(), 0);
    EXPECT_EQ(Combo(*program, "CheckDouble")->currentIndex(), 1);
    EXPECT_TRUE(Box(*program, "CheckBox2")->isChecked());
    EXPECT_FALSE(program->KeyFromFileName());
}

// Pairs of a stored number and what the form shows for it. A stored interval of 120 shows as 60 on
// the slider and 0 shows as 1. For the two selectors -1 means no entry, and 5 is out of range and
// leaves the laid-out entry, which is 0 for CheckSingle and 1 for CheckDouble.
struct LoadCase {
    const char* name;
    std::int32_t interval;
    int slider;
    std::int32_t single;
    int singleShown;
    std::int32_t dbl;
    int doubleShown;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

class StoredValues : public ShellFixture, public testing::WithParamInterface<LoadCase> {};

TEST_P(StoredValues, LoadWithTheReadingRules) {
    const LoadCase& c = GetParam();
    {
        // The block lets go of the key before start-up opens the same store.
        auto key = SettingsKey();
        key->WriteInteger("Tray_Interval", c.interval);
        key->WriteInteger("CheckSingle", c.single);
        key->WriteInteger("CheckDouble", c.dbl);
        key->WriteBool("Tray_ShowEvery", true);
        // Deliberately a number other than 0 or 1, for the check of ChkNachrichten at the end.
        key->WriteInteger("Tray_OpenEveryUpdate", 7);
    }
    auto program = Start();
    // The poll keeps the stored number unclamped, so 120 stays 120 here while the slider stops at
    // 60.
    EXPECT_EQ(program->Poll().IntervalMinutes, c.interval);
    EXPECT_EQ(Slider(*program)->value(), c.slider);
    // The label follows the slider and not the stored number: 120 reads as 60 Minuten.
    EXPECT_EQ(On<QLabel>(*program, "LaInterval")->text().toStdString(),
              std::to_string(c.slider) + " Minuten");
    EXPECT_EQ(program->Poll().Timer1->Interval(), 30000)
        << "the first poll comes 30 s after a start with a stored interval";
    EXPECT_EQ(Combo(*program, "CheckSingle")->currentIndex(), c.singleShown);
    EXPECT_EQ(Combo(*program, "CheckDouble")->currentIndex(), c.doubleShown);
    EXPECT_TRUE(program->Poll().ShowEveryMessage);
    EXPECT_TRUE(Box(*program, "CheckBox1")->isChecked());
    EXPECT_TRUE(Box(*program, "ChkNachrichten")->isChecked()) << "any number but 0 is true";
}

INSTANTIATE_TEST_SUITE_P(, StoredValues,
                         testing::Values(LoadCase{"InRange", 15, 15, 1, 1, 0, 0},
                                         LoadCase{"IntervalZeroAndNoEntry", 0, 1, -1, -1, -1, -1},
                                         LoadCase{"IntervalTooLongAndEntryOutOfRange", 120, 60, 5, 0, 5, 1}),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Startup, ValueOfTheWrongTypeIsReportedAndStartupGoesOn) {
    {
        auto key = SettingsKey();
        // The text holds a valid number but is not converted: the read is refused, reported once,
        // and the interval stays 0.
        key->WriteString("Tray_Interval", "15");
        key->WriteBool("Tray_ShowEvery", true);
    }
    auto program = Start();
    ASSERT_EQ(desktop.errorReports.size(), 1u);
    EXPECT_NE(desktop.errorReports[0].find("Tray_Interval"), std::string::npos) << desktop.errorReports[0];
    EXPECT_EQ(program->Poll().IntervalMinutes, 0);
    EXPECT_TRUE(program->Poll().ShowEveryMessage) << "the values after the refused one are still loaded";
    EXPECT_EQ(LoadingText(*program->LoadForm()), "Lade Anwendung");
}

// One odd value, as a person or another program may leave it, used to cost the whole store.
TEST_F(Startup, HandWrittenStoreWithOddValuesKeepsTheKeyAndTheOtherSettings) {
    // The doubled backslashes are JSON escapes inside a raw string, so the key path has single
    // ones. CheckSingle holds a valid -1, CheckDouble has an unexpected type and Tray_ShowEvery
    // has no data.
    WriteFile(home / "config" / "Brevant" / "Taskvale.json", R"({"Software\\Brevant\\Taskvale": {
        "API-Key": {"type": "REG_SZ", "data": ")" + kKey64 + R"("},
        "CheckSingle": {"type": "REG_DWORD", "data": -1},
        "CheckDouble": {"type": "REG_QWORD", "data": 0},
        "Tray_ShowEvery": {"type": "REG_DWORD"},
        "Tray_Interval": {"type": "REG_DWORD", "data": 12}}})");
    auto program = Start();

    EXPECT_FALSE(program->FormTrayIcon().isVisible()) << "the stored key is used";
    EXPECT_EQ(program->Session().ApiKey(), kKey64);
    EXPECT_EQ(Combo(*program, "CheckSingle")->currentIndex(), -1);
    EXPECT_EQ(Combo(*program, "CheckDouble")->currentIndex(), 1) << "the odd value is passed over";
    EXPECT_EQ(program->Poll().IntervalMinutes, 12);
    ASSERT_EQ(desktop.errorReports.size(), 2u);
    // The reports come in the order in which start-up reads the values, not in that of the file,
    // where CheckDouble stands before Tray_ShowEvery.
    EXPECT_NE(desktop.errorReports[0].find("Tray_ShowEvery"), std::string::npos) << desktop.errorReports[0];
    EXPECT_NE(desktop.errorReports[1].find("CheckDouble"), std::string::npos) << desktop.errorReports[1];
    EXPECT_TRUE(desktop.messages.empty()) << "nothing was set aside";
}

// Starting with empty settings in silence would look like a lost key.
TEST_F(Startup, SettingsSetAsideAreSaidOnceWithTheKeptCopy) {
    const std::filesystem::path file = home / "config" / "Brevant" / "Taskvale.json";
    // Valid JSON, but an array where the store needs an object, so the file as a whole is unusable
    // and not just one value.
    WriteFile(file, "[\"not the settings\"]");
    Start();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].find(file.string() + ".corrupt"), std::string::npos) << desktop.messages[0];
    Start();
    // The recording is not cleared between the starts, so a count that is still 1 means the second
    // start said nothing.
    EXPECT_EQ(desktop.messages.size(), 1u);
}

} // namespace
