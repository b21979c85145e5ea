// What goes by the settings table: the keeper's failures, each of its kind and naming what failed,
// and the diagnostics summary's lines.
#include "ShellFixture.h"

#include "shell/DiagnosticsExport.h"

#include <filesystem>

namespace {

using SettingsTable = ShellFixture;

SettingsKeeper::StoreOpener RealStore() {
    return [](platform::StoreAccess access) { return ShellFixture::Store(access); };
}

TEST_F(SettingsTable, LoadingGivesTheValuesItReadAndAFailureForEachItCouldNot) {
    {
        auto key = SettingsKey();
        key->WriteString("Tray_Interval", "15");
        key->WriteInteger("CheckSingle", 1);
        key->WriteString("CheckDouble", "0");
    }
    SettingsKeeper keeper(RealStore(), *protection, *autostart);
    ASSERT_TRUE(keeper.OpenForLoading());
    const LoadedSettings loaded = keeper.LoadRemaining();
    keeper.CloseAfterLoading();

    EXPECT_EQ(loaded.values.checkSingle, 1);
    EXPECT_FALSE(loaded.values.interval);
    EXPECT_FALSE(loaded.values.checkDouble);
    ASSERT_EQ(loaded.failures.size(), 2u);
    EXPECT_EQ(loaded.failures[0].kind, settings::FailureKind::ValueOfAnotherType);
    EXPECT_NE(loaded.failures[0].message.find("Tray_Interval"), std::string::npos)
        << loaded.failures[0].message;
    EXPECT_NE(loaded.failures[1].message.find("CheckDouble"), std::string::npos)
        << loaded.failures[1].message;
}

TEST_F(SettingsTable, ASaveEndsWithTheFailureOfTheStepThatWasRefused) {
    SettingsToSave entered;
    entered.apiKey = "the-key-the-user-typed";
    entered.executable = executablePath;
    entered.autostart = true;
    {
        // The autostart folder cannot be made: a file stands in its place.
        WriteFile(home / "config" / "autostart", "not a folder");
        SettingsKeeper keeper(RealStore(), *protection, *autostart);
        const std::optional<settings::Failure> failure = keeper.Save(entered);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, settings::FailureKind::AutostartRefused);
        EXPECT_NE(failure->message.find("Harbolt"), std::string::npos) << failure->message;
        std::filesystem::remove(home / "config" / "autostart");
    }
    {
        // The store cannot be written: its folder is a file.
        std::filesystem::remove_all(home / "config" / "Brevant");
        WriteFile(home / "config" / "Brevant", "not a folder");
        SettingsKeeper keeper(RealStore(), *protection, *autostart);
        const std::optional<settings::Failure> failure = keeper.Save(entered);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, settings::FailureKind::StoreRefused);
        EXPECT_NE(failure->message.find(SettingsKeeper::kSettingsKey), std::string::npos) << failure->message;
        EXPECT_FALSE(autostart->Exists()) << "nothing after the settings is written";
    }
}

// One line per setting of the page, the key only as whether one is stored, and the fixed ones.
TEST(DiagnosticsSummary, SaysEverySettingAsThePageShowsItAndWhichAreFixed) {
    SettingsToSave shown;
    shown.apiKey = "0123456789abcdef-secret";
    shown.interval = 7;
    shown.showEvery = true;
    shown.onlyNew = true;
    shown.openEveryUpdate = false;
    shown.checkSingle = 1;
    shown.checkDouble = -1;
    shown.executable = "/opt/Taskvale/taskvale-zaza";
    shown.autostart = true;
    AdministeredSettings administered;
    administered.fixed.interval = 7;
    administered.fixed.autostart = true;
    administered.fixed.proxyAddress = "http://proxy.corp:3128";
    administered.machineAutostart = true;

    const std::string summary =
        DiagnosticsSummary("9.9.9", {"https://harbolt.example"}, true, shown, administered);
    for (const char* line :
         {"\nAPI key: set\n", "\ninterval: 7 min\n", "\nballoon per message: on\n",
          "\nonly new notifications: on\n", "\nlist after each update: off\n", "\nclick: 1\n",
          "\ndouble click: -1\n", "\nautostart: on (the machine's entry)\n",
          "\ninstalled for the machine: no\n", "\nfixed by policy: interval, autostart, proxy\n"})
        EXPECT_NE(summary.find(line), std::string::npos) << line << summary;
    EXPECT_EQ(summary.find("secret"), std::string::npos);
    EXPECT_EQ(summary.find("/opt/Taskvale"), std::string::npos);
    EXPECT_EQ(summary.find("proxy.corp"), std::string::npos);

    EXPECT_NE(
        DiagnosticsSummary("9.9.9", {"https://harbolt.example"}, false, {}, {}).find("\nAPI key: none\n"),
        std::string::npos);
}

} // namespace
