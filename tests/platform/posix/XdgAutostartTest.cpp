/*
 * Checks autostart through a desktop entry in the profile's config folder: the exact text and mode
 * that Enable writes, which program an existing entry is taken to start, and the error when the
 * entry cannot be written.
 */
#include "platform/Autostart.h"
#include "platform/SettingsStore.h"
#include "platform/TestUserProfile.h"
#include "platform/posix/FileMode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class XdgAutostart : public testing::Test {
protected:
    TestUserProfile profile;
    // Built from the members above it, so the order of declaration matters: the profile must exist
    // before folder, and folder before entry.
    fs::path folder = profile.Folder() / "config" / "autostart";
    fs::path entry = folder / "Harbolt.desktop";
};

TEST_F(XdgAutostart, EntryIsADesktopFileForTheUserOnly) {
    // The path holds each character that needs care. A quote becomes \" by the Exec quoting and
    // \\" by the string escapes; the single backslash before b becomes two, then four. The percent
    // sign is doubled because a single one would begin a field code such as %U.
    platform::CreateUserAutostart()->Enable("/opt/Task vale/\"q\" $H `x` \\b 50%.bin");

    // Exec quoting first, then the string escapes, which double every backslash.
    EXPECT_EQ(ReadTestFile(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Taskvale-Zaza\n"
              "Exec=\"/opt/Task vale/\\\\\"q\\\\\" \\\\$H \\\\`x\\\\` \\\\\\\\b 50%%.bin\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(ModeOf(entry), 0600u);
    EXPECT_FALSE(fs::exists(profile.Folder() / "config" / "Brevant")) << "the settings store is not touched";
}

TEST_F(XdgAutostart, ReadsAnEntryWrittenByOthers) {
    struct EntryCase {
        const char* text;
        const char* program;
        bool starts;
    };
    // What follows the program, here %U or --flag, does not count, and blanks around the equals
    // sign are allowed. In the second entry the file holds \\$x, which the string escapes turn
    // into \$x and the Exec quoting into $x. An Exec line in another group starts nothing.
    const EntryCase cases[] = {
        {"[Desktop Entry]\nName=x\nExec=/usr/bin/taskvale %U\n", "/usr/bin/taskvale", true},
        {"[Other]\nExec=wrong\n[Desktop Entry]\nExec = \"/opt/a b/\\\\$x\" --flag\n", "/opt/a b/$x", true},
        {"[Other]\nExec=/usr/bin/taskvale\n", "/usr/bin/taskvale", false},
        {"[Desktop Entry]\nName=no Exec line\n", "/usr/bin/taskvale", false},
    };
    for (const EntryCase& c : cases) {
        WriteTestFile(entry, c.text);
        auto autostart = platform::CreateUserAutostart();
        // Exists holds for all four entries, even those that start nothing: a file without a
        // usable Exec line is still an entry.
        EXPECT_TRUE(autostart->Exists()) << c.text;
        EXPECT_EQ(autostart->Starts(c.program), c.starts) << c.text;
    }
}

TEST_F(XdgAutostart, RefusedEntryFailsNamingTheFile) {
    WriteTestFile(profile.Folder() / "plain file", "");
    // With a plain file as the config folder, no autostart folder can be made beneath it, whatever
    // rights the test runs with.
    SetTestEnvironmentVariable("XDG_CONFIG_HOME", (profile.Folder() / "plain file").string());
    auto autostart = platform::CreateUserAutostart();
    EXPECT_FALSE(autostart->Exists());
    try {
        autostart->Enable("/opt/taskvale");
        ADD_FAILURE() << "the entry was written";
    } catch (const platform::StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("plain file/autostart/Harbolt.desktop"), std::string::npos)
            << error.what();
    }
}

} // namespace
