// The relocation starts the moved copy through the shell, program and arguments each in
// double quotes; the copy must see exactly "-i" and the old path, whatever the paths hold.
#include "platform/ProcessLauncher.h"
#include "platform/RecordedArguments.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(ShellProcessLauncher, OldPathReachesTheCopyAsOneArgument) {
    TestUserProfile profile;
    const fs::path copy = profile.Folder() / "Program Files" / "Brevant Taskvale" / "Taskvale-Zaza.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(fs::path(TASKVALE_ARG_RECORDER), copy);
    const std::string key(64, 'k');

    const std::vector<std::string> oldPaths{
        (profile.Folder() / "Program Files" / "Brevant Taskvale" / ("Taskvale-Setup" + key + ".exe"))
            .string(),
        "\\\\server\\share with blanks\\Taskvale-Setup.exe",
        "C:\\folder ending in a backslash\\",
        "C:\\odd\\\"quoted\\\\\" 100%.exe",
        "",
    };
    const auto launcher = platform::CreateProcessLauncher();
    int n = 0;
    for (const std::string& oldPath : oldPaths) {
        const fs::path record = profile.Folder() / ("arguments-" + std::to_string(++n));
        SetTestEnvironmentVariable("TASKVALE_ARG_RECORDER_OUTPUT", record.string());
        ASSERT_TRUE(launcher->StartDetached(copy.string(), {"-i", oldPath})) << oldPath;
        EXPECT_EQ(AwaitRecordedArguments(record), (std::vector<std::string>{"-i", oldPath})) << oldPath;
    }
}

} // namespace
