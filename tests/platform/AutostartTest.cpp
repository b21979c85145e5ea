/*
 * Checks how an autostart entry is tied to a program path: first by comparing a stored text with a
 * path, then by making, reading back, replacing and removing a real entry. A second Autostart
 * object reads the entry midway, which shows that it lives outside the object that made it.
 */
#include "platform/Autostart.h"
#include "platform/SettingsStore.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

namespace {

TEST(Autostart, QuotedAndUnquotedValuesNameTheSamePath) {
    const std::string path = R"(C:\Users\Eva Maier\Taskvale-Setup.exe)";
    EXPECT_TRUE(platform::AutostartNames(path, path));
    EXPECT_TRUE(platform::AutostartNames('"' + path + '"', path));
    EXPECT_TRUE(platform::AutostartNames(platform::AutostartCommand(path), path));
    // A quote that is opened but not closed is not stripped, and an empty quoted value names no
    // program.
    EXPECT_FALSE(platform::AutostartNames('"' + path, path));
    EXPECT_FALSE(platform::AutostartNames("\"\"", path));
    EXPECT_FALSE(platform::AutostartNames(R"("C:\Users\Eva Maier\other.exe")", path));
}

class UserAutostart : public testing::Test {
protected:
    // Declared first so that it is constructed before autostart and destroyed after it.
    TestUserProfile profile;
    std::unique_ptr<platform::Autostart> autostart = platform::CreateUserAutostart();
};

// The entry starts the program it was made for, whatever its path holds, and goes when it is
// disabled.
TEST_F(UserAutostart, EnabledForAPathStartsThatProgramAlone) {
    const std::string program = "/opt/Task vale/it's \"quoted\" $HOME `x` \\back 100%.exe";
    EXPECT_FALSE(autostart->Exists());
    EXPECT_FALSE(autostart->Starts(program));
    EXPECT_FALSE(autostart->Disable()) << "there was none";

    autostart->Enable(program);
    EXPECT_TRUE(autostart->Exists());
    EXPECT_TRUE(platform::CreateUserAutostart()->Starts(program)) << "as another process reads it";
    EXPECT_FALSE(autostart->Starts("/opt/Task vale/other.exe"));

    autostart->Enable("/opt/other place/taskvale-zaza");
    EXPECT_FALSE(autostart->Starts(program)) << "one entry, for the program it was last made for";
    // Disable returns true when it removed an entry and false when there was none, as on the fresh
    // profile above.
    EXPECT_TRUE(autostart->Disable());
    EXPECT_FALSE(autostart->Exists());
}

} // namespace
