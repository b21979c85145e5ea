// The relocation starts the moved copy through the shell, program and arguments each in
// double quotes; the copy must see exactly "-i" and the old path, whatever the paths hold.
#include "platform/ProcessLauncher.h"
#include "platform/RecordedArguments.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>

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

std::optional<std::wstring> Variable(const wchar_t* name) {
    wchar_t value[1024];
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    return std::wstring(value, length);
}

// The shell takes no environment of its own: the launcher sets the variables in this
// process for the one start and puts back what was there, so nothing started later (a
// browser, a second copy) inherits the key-named path.
TEST(ShellProcessLauncher, AddedVariablesLastOnlyForTheStart) {
    TestUserProfile profile;
    const std::string recorder = fs::path(TASKVALE_ARG_RECORDER).make_preferred().string();
    const std::string oldPath =
        (profile.Folder() / ("Taskvale-Setup" + std::string(64, 'k') + ".exe")).string();
    const std::optional<std::wstring> earlierValues[] = {std::nullopt, L"an earlier value", L""};
    int n = 0;
    for (const std::optional<std::wstring>& earlier : earlierValues) {
        SetEnvironmentVariableW(L"TASKVALE_ARG_RECORDER_EXTRA", earlier ? earlier->c_str() : nullptr);
        const fs::path record = profile.Folder() / ("arguments-" + std::to_string(++n));
        SetTestEnvironmentVariable("TASKVALE_ARG_RECORDER_OUTPUT", record.string());

        ASSERT_TRUE(platform::CreateProcessLauncher()->StartDetached(
            recorder, {"-i"}, {{"TASKVALE_ARG_RECORDER_EXTRA", oldPath}}));

        EXPECT_EQ(AwaitRecordedArguments(record), (std::vector<std::string>{"-i", oldPath})) << n;
        EXPECT_EQ(Variable(L"TASKVALE_ARG_RECORDER_EXTRA"), earlier) << n;
    }
    SetEnvironmentVariableW(L"TASKVALE_ARG_RECORDER_EXTRA", nullptr);
}

} // namespace
