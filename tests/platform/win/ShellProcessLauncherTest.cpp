// The relocation starts the moved copy through the shell, program and arguments each in
// double quotes; the copy must see exactly "-i" and the old path, whatever the paths hold.
#include "platform/ProcessLauncher.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The deadline only ends a hung test.
std::optional<std::vector<std::string>> AwaitRecordedArguments(const fs::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(record)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> arguments;
    const std::string text = ReadTestFile(record);
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(text.substr(start, end - start));
    return arguments;
}

TEST(ShellProcessLauncher, OldPathReachesTheCopyAsOneArgument) {
    TestUserProfile profile;
    const fs::path copy = profile.Folder() / "Program Files" / "Brevant Taskvale" / "Taskvale-Zaza.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(fs::path(TASKVALE_ARG_RECORDER), copy);
    const std::string key(64, 'k');

    const std::vector<std::string> oldPaths{
        (profile.Folder() / "Program Files" / "Brevant Taskvale" / ("Taskvale-Setup" + key + ".exe")).string(),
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
