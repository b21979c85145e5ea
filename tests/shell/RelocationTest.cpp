/*
 * Checks how a program whose executable carries the API key in its file name takes over that key,
 * moves to a name without it and has the old file deleted. The first tests start from such a name
 * and save the settings page, which copies the executable, starts the copy with "-i" and ends the
 * running program. The failure tests make one of these steps fail and check that the program
 * stays, stores no path with the key and can try again. The last tests play the started copy: they
 * pass the old path in and call the delete timer's tick by hand. Launcher and desktop record what
 * was asked of them, so the tests can count starts and terminations.
 */
#include "ShellFixture.h"

#include "forms/uLoadForm.h"
#include "platform/RelocatedCopyStart.h"
#include "platform/Timer.h"

#include <QLineEdit>
#include <filesystem>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;

// 64 hexadecimal digits in mixed case, so a comparison also notices a key whose case was changed
// on the way.
const std::string kKey = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";
const std::string kPrefix = "Taskvale-Setup";

// An executable as an installer leaves it: the key in its file name.
class KeyInFileName : public ShellFixture {
protected:
    // Both paths lie in one folder and differ only by the key: "Taskvale-Setup" + key + ".exe" is
    // the running program, "Taskvale-Setup.exe" the copy that a save should make. The paths are
    // set before a test calls Start.
    void SetUp() override {
        ShellFixture::SetUp();
        executablePath = (home / "Programme" / (kPrefix + kKey + ".exe")).string();
        keyFreePath = (home / "Programme" / (kPrefix + ".exe")).string();
        WriteFile(executablePath, "the program's bytes");
    }

    // Gives nullopt when the key or the value is missing, so a test can tell "never stored" from a
    // stored empty text.
    static std::optional<std::string> Stored(const char* key, const char* value) {
        auto store = Store(platform::StoreAccess::Read);
        if (!store->OpenKeyReadOnly(key) || !store->ValueExists(value))
            return std::nullopt;
        return store->ReadString(value);
    }
    static std::optional<std::string> StoredExecutable() {
        return Stored(SettingsKeeper::kSettingsKey, "executable");
    }
    // The program the autostart entry starts, of the two this test knows.
    std::optional<std::string> StoredAutostart() const {
        if (!autostart->Exists())
            return std::nullopt;
        for (const std::string& path : {executablePath, keyFreePath})
            if (autostart->Starts(path))
                return path;
        // Equal to neither known path nor to nullopt, so an entry for an unexpected program fails
        // every comparison.
        return "another program";
    }

    std::string keyFreePath;
};

TEST_F(KeyInFileName, StartupTakesTheKeyBeforeSettingsIni) {
    // A competing key beside the executable; it must lose to the one in the file name.
    WriteFile(home / "Programme" / "settings.ini", "[Anwender]\nAPI=key-from-the-ini-file\n");
    auto program = Start();
    EXPECT_EQ(program->Session().ApiKey(), kKey);
    EXPECT_EQ(KeyField(*program)->text().toStdString(), kKey);
    EXPECT_TRUE(program->KeyFromFileName());
    EXPECT_TRUE(program->FormTrayIcon().isVisible()) << "the settings page shows the key found";
}

TEST_F(KeyInFileName, UsableStoredKeyWinsAndSavingDoesNotRelocate) {
    StoreProtectedKey("a-stored-key-of-some-length");
    auto program = Start();
    EXPECT_EQ(program->Session().ApiKey(), "a-stored-key-of-some-length");
    EXPECT_FALSE(program->KeyFromFileName());
    // Saves the page like OK does, but by way of the menu item.
    program->FormTrayIcon().Menu1ItemHideClick();
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_EQ(desktop.terminations, 0);
    // No move is due, so the path of the running program is stored unchanged.
    EXPECT_EQ(StoredExecutable(), executablePath);
}

TEST_F(KeyInFileName, SavingCopiesStartsTheCopyAndEnds) {
    auto program = Start();
    On<QPushButton>(*program, "ButtonOK")->click();

    EXPECT_EQ(ReadFile(keyFreePath), "the program's bytes");
    EXPECT_TRUE(fs::exists(executablePath)) << "the copy deletes the old file, not this process";
    // An ASSERT, because the lines below index the first start.
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, keyFreePath);
    // The old path names the key, and every user can read a command line.
    EXPECT_EQ(launcher.starts[0].arguments, std::vector<std::string>{"-i"});
    // The old path travels in the environment instead; the copy needs it to know which file to
    // delete.
    EXPECT_EQ(launcher.starts[0].environment, (platform::ProcessLauncher::Environment{
                                                  {platform::kReplacedExecutableVariable, executablePath}}));
    EXPECT_EQ(desktop.terminations, 1);
    // The stored values already name the copy, although this process still runs from the old path.
    EXPECT_EQ(StoredExecutable(), keyFreePath);
    EXPECT_EQ(StoredAutostart(), keyFreePath);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(desktop.errorReports.empty());
}

// One way for the move to fail, combined with one state of the autostart box, so that two cases
// cover both settings.
struct FailureCase {
    const char* name;
    bool copyBlocked; // a folder stands where the copy should go; otherwise starting the copy fails
    bool autostart;
};

// GoogleTest finds this by its parameter type and prints the case's name in failures instead of
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedRelocation : public KeyInFileName, public testing::WithParamInterface<FailureCase> {};

// The running executable's name carries the key: no stored value may name it.
TEST_P(FailedRelocation, KeepsRunningAndStoresNoPathThatHoldsTheKey) {
    const FailureCase& c = GetParam();
    if (c.copyBlocked)
        fs::create_directories(keyFreePath);
    // Only one step fails per case: with the copy blocked the launcher would succeed, otherwise
    // the copy works and the launcher refuses.
    launcher.succeed = c.copyBlocked;
    auto program = Start();
    Box(*program, "CheckBox2")->setChecked(c.autostart);
    program->FormTrayIcon().Menu1ItemHideClick();

    EXPECT_EQ(launcher.starts.size(), c.copyBlocked ? 0u : 1u) << "nothing is started after a failed copy";
    // In CopyFails the path still exists because it is the test's own folder; in StartFails the
    // copy was made and must have been removed again.
    EXPECT_EQ(fs::exists(keyFreePath), c.copyBlocked) << "a copy that never started stays behind";
    EXPECT_EQ(desktop.terminations, 0);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].find(keyFreePath), std::string::npos) << desktop.messages[0];
    EXPECT_EQ(desktop.messages[0].find(kKey), std::string::npos) << desktop.messages[0];
    // The message speaks of autostart exactly when the user had ticked it, since only then was
    // something held back.
    EXPECT_EQ(desktop.messages[0].find("Autostart") != std::string::npos, c.autostart) << desktop.messages[0];
    EXPECT_EQ(StoredExecutable(), std::nullopt);
    EXPECT_EQ(StoredAutostart(), std::nullopt) << "autostart waits until the program could move";
    // Searches each file below the config folder, so the key is also noticed in a value that the
    // checks above do not read.
    for (const fs::path& file : fs::recursive_directory_iterator(home / "config")) {
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(ReadFile(file).find(kKey), std::string::npos) << file;
        }
    }
    EXPECT_TRUE(program->KeyFromFileName());

    // The next save tries again.
    fs::remove(keyFreePath);
    launcher.succeed = true;
    program->FormTrayIcon().Menu1ItemHideClick();
    EXPECT_EQ(desktop.terminations, 1);
    EXPECT_EQ(StoredExecutable(), keyFreePath);
    // The tick from the failed save still counts: CopyFails gets its autostart entry now,
    // StartFails still has none.
    EXPECT_EQ(StoredAutostart(), c.autostart ? std::optional(keyFreePath) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(, FailedRelocation,
                         testing::Values(FailureCase{"CopyFails", true, true},
                                         FailureCase{"StartFails", false, false}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             // Becomes part of the test's name, so a case name may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// The key would be gone for good with the executable that carries it in its name.
TEST_F(KeyInFileName, KeyThatCannotBeStoredIsReportedAndTheProgramStaysWhereItIs) {
    auto program = Start();
    // Swapped after Start, so that start-up reads a normal store and only the save meets a folder
    // where its file should be.
    fs::remove(home / "config" / "Brevant" / "Taskvale.json");
    fs::create_directories(home / "config" / "Brevant" / "Taskvale.json");
    On<QPushButton>(*program, "ButtonOK")->click();

    ASSERT_EQ(desktop.errorReports.size(), 1u);
    EXPECT_NE(desktop.errorReports[0].find("Taskvale.json"), std::string::npos) << desktop.errorReports[0];
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_EQ(desktop.terminations, 0);
    EXPECT_TRUE(fs::exists(executablePath));
    EXPECT_FALSE(fs::exists(keyFreePath));
    EXPECT_TRUE(program->KeyFromFileName()) << "the next save tries again";
}

// The key from the file name is what the page showed: cleared and thrown away, it comes back,
// and the next OK stores it and moves the program.
TEST_F(KeyInFileName, KeyFromTheNameComesBackWhenThePageIsLeftUnsaved) {
    auto program = Start();
    KeyField(*program)->clear();
    // Closes the page without saving, which must drop the cleared field and not the key.
    program->FormTrayIcon().close();
    program->OpenMenu();
    EXPECT_EQ(KeyField(*program)->text().toStdString(), kKey);
    On<QPushButton>(*program, "ButtonOK")->click();
    EXPECT_EQ(program->Session().ApiKey(), kKey);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, keyFreePath);
}

struct LeftoverCase {
    const char* name;
    // Arranges the files and gives the value of "-i", if any.
    std::function<std::string(const fs::path& leftover, const std::string& program)> arrange;
    // Speaks only of the path `leftover`, not of the path that arrange returns. It is therefore
    // also true where nothing was ever put there, as in NameWithoutKey and MissingFile.
    bool leftoverGone;
    bool handedOver = false; // the value comes outside the command line, "-i" without one
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

// Every file and link below `folder`.
std::set<fs::path> Entries(const fs::path& folder) {
    std::set<fs::path> entries;
    // The iterator lists a symbolic link as an entry and does not descend through it.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.insert(entry.path());
    return entries;
}

class LeftoverCleanUp : public ShellFixture, public testing::WithParamInterface<LeftoverCase> {};

// Only a copy of the program under a name that carries a key goes, the form a relocation leaves;
// whatever else "-i" or the environment names stays, and nothing else is touched.
TEST_P(LeftoverCleanUp, OneTickDeletesTheOldCopyOrPassesOver) {
    const fs::path leftover = home / "Programme" / (kPrefix + kKey + ".exe");
    arguments = {"-i"};
    // An empty value, as in NoPath, reaches neither branch and leaves "-i" alone on the command
    // line. A handed-over value goes to the fixture's member, and "-i" stays without a path there
    // too.
    if (const std::string value = GetParam().arrange(leftover, executablePath); GetParam().handedOver)
        replacedExecutable = value;
    else if (!value.empty())
        arguments.push_back(value);
    auto program = Start();
    EXPECT_TRUE(program->TimerDelete->Enabled());
    EXPECT_EQ(program->TimerDelete->Interval(), 20000);
    EXPECT_EQ(desktop.pauses.size(), 8u) << "\"Setup Running\" adds one step";
    // Taken after Start, so files that start-up writes do not count as changes made by the tick.
    std::set<fs::path> before = Entries(home.Path());

    // Called directly, so the test does not wait the 20 seconds of the interval.
    program->TimerDeleteTimer();
    EXPECT_FALSE(program->TimerDelete->Enabled());
    std::error_code ignored;
    // symlink_status looks at the link itself, where exists() would follow it to its target. A
    // missing file gives not_found, and the error_code overload does not throw.
    EXPECT_EQ(fs::symlink_status(leftover, ignored).type() != fs::file_type::not_found,
              !GetParam().leftoverGone);
    // Its fate was checked just above, so it is taken out of both sets and the comparison covers
    // the rest.
    before.erase(leftover);
    std::set<fs::path> after = Entries(home.Path());
    after.erase(leftover);
    EXPECT_EQ(after, before) << "nothing else is deleted";
    EXPECT_TRUE(desktop.errorReports.empty());
    EXPECT_TRUE(desktop.messages.empty());
}

// The plain leftover: the same bytes as the running program, under the name with the key.
const auto kCopy = [](const fs::path& leftover, const std::string& program) {
    fs::copy_file(program, leftover);
    return leftover.string();
};

INSTANTIATE_TEST_SUITE_P(
    , LeftoverCleanUp,
    testing::Values(LeftoverCase{"CopyOfTheProgram", kCopy, true},
                    LeftoverCase{"CopyHandedOverOutsideTheCommandLine", kCopy, true, true},
                    LeftoverCase{"OtherContents",
                                 [](const fs::path& leftover, const std::string&) {
                                     // The name fits but the bytes differ from the program's, so
                                     // the file must stay.
                                     WriteFile(leftover, "the user's own file");
                                     return leftover.string();
                                 },
                                 false},
                    LeftoverCase{"OtherContentsHandedOverOutsideTheCommandLine",
                                 [](const fs::path& leftover, const std::string&) {
                                     WriteFile(leftover, "the user's own file");
                                     return leftover.string();
                                 },
                                 false, true},
                    LeftoverCase{"NameWithoutKey",
                                 [](const fs::path& leftover, const std::string& program) {
                                     // Here the bytes fit and the name does not. The copy is not
                                     // at `leftover`, so its survival is proved by the comparison
                                     // of the two sets.
                                     const fs::path copy = leftover.parent_path() / (kPrefix + ".exe");
                                     fs::copy_file(program, copy);
                                     return copy.string();
                                 },
                                 true},
                    LeftoverCase{"SymbolicLinkToACopy",
                                 [](const fs::path& leftover, const std::string& program) {
                                     // The target lies outside "Programme", in "Elsewhere" beside
                                     // it. Read through the link, name and bytes would both match,
                                     // yet link and target must stay.
                                     const fs::path target =
                                         leftover.parent_path().parent_path() / "Elsewhere" / "copy";
                                     fs::create_directories(target.parent_path());
                                     fs::copy_file(program, target);
                                     fs::create_symlink(target, leftover);
                                     return leftover.string();
                                 },
                                 false},
                    LeftoverCase{"TheProgramItselfUnderAnotherName",
                                 [](const fs::path& leftover, const std::string& program) {
                                     // A hard link is the running program's own file under a
                                     // second name, so equal bytes alone must not be enough to
                                     // delete it.
                                     fs::create_hard_link(program, leftover);
                                     return leftover.string();
                                 },
                                 false},
                    LeftoverCase{
                        "MissingFile",
                        [](const fs::path& leftover, const std::string&) { return leftover.string(); }, true},
                    LeftoverCase{"Folder",
                                 [](const fs::path& leftover, const std::string&) {
                                     // A folder under the expected name must be passed over
                                     // without an error report.
                                     fs::create_directories(leftover);
                                     return leftover.string();
                                 },
                                 false},
                    LeftoverCase{"NoPath",
                                 [](const fs::path& leftover, const std::string& program) {
                                     // A copy that could be deleted is there, but no path names
                                     // it, so the tick must not go looking for it.
                                     fs::copy_file(program, leftover);
                                     return std::string();
                                 },
                                 false}),
    [](const testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

} // namespace
