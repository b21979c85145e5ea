/*
 * Starts a recorder program through ProcessLauncher and compares what it wrote to a file with what
 * was handed over. The file's path reaches the recorder through the environment it inherits from
 * the test. As the start is detached, the tests wait for the record and not for the process.
 */
#include "platform/ProcessLauncher.h"
#include "platform/RecordedArguments.h"
#include "platform/RelocatedCopyStart.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ProcessLauncherContract : public testing::Test {
protected:
    TestUserProfile profile;
    std::unique_ptr<platform::ProcessLauncher> launcher = platform::CreateProcessLauncher();
};

TEST_F(ProcessLauncherContract, ArgumentsArriveExactly) {
    const auto record = profile.Folder() / "arguments";
    // Has to be set before the start: without this variable the recorder ends with status 2 and
    // writes nothing.
    SetTestEnvironmentVariable("TASKVALE_ARG_RECORDER_OUTPUT", record.string());
    const std::vector<std::string> arguments{"-i", "C:\\Program Files\\Brevant\\it's \"old\" 100%.exe"};

    // make_preferred turns the slashes of the built-in path into backslashes on Windows and
    // changes nothing on Linux.
    const std::string recorder = std::filesystem::path(TASKVALE_ARG_RECORDER).make_preferred().string();
    ASSERT_TRUE(launcher->StartDetached(recorder, arguments));

    EXPECT_EQ(AwaitRecordedArguments(record), arguments);
}

TEST_F(ProcessLauncherContract, AddedVariablesReachTheProgram) {
    const auto record = profile.Folder() / "arguments";
    SetTestEnvironmentVariable("TASKVALE_ARG_RECORDER_OUTPUT", record.string());
    const std::string value = "C:\\Program Files\\Brevant\\Taskvale-Setup0123456789.exe";

    const std::string recorder = std::filesystem::path(TASKVALE_ARG_RECORDER).make_preferred().string();
    // The third argument adds to the inherited environment and does not replace it, or the
    // recorder would not find its output path.
    ASSERT_TRUE(launcher->StartDetached(recorder, {"-i"}, {{"TASKVALE_ARG_RECORDER_EXTRA", value}}));

    // The recorder writes the extra variable's value after its arguments, so it appears as a
    // second item although only -i was passed.
    EXPECT_EQ(AwaitRecordedArguments(record), (std::vector<std::string>{"-i", value}));
}

// The old path names the API key: the copy finds it in its environment, and its command
// line, which other users or a company's process auditing may read, holds "-i" alone.
TEST_F(ProcessLauncherContract, RelocatedCopyGetsTheOldPathOutsideItsCommandLine) {
    const auto record = profile.Folder() / "arguments";
    SetTestEnvironmentVariable("TASKVALE_ARG_RECORDER_OUTPUT", record.string());
    const std::string oldPath =
        (profile.Folder() / ("Taskvale-Setup" + std::string(64, 'k') + ".exe")).string();

    const platform::CopyStart start = platform::RelocatedCopyStart(oldPath);
    const std::string recorder = std::filesystem::path(TASKVALE_ARG_RECORDER).make_preferred().string();
    ASSERT_TRUE(launcher->StartDetached(recorder, start.arguments, start.environment));

    // Arguments come first in the record and the variable last, with its name in front. Exactly
    // two items therefore show that the old path came through the environment and was not an
    // argument as well.
    EXPECT_EQ(
        AwaitRecordedArguments(record),
        (std::vector<std::string>{"-i", std::string(platform::kReplacedExecutableVariable) + "=" + oldPath}));
}

TEST_F(ProcessLauncherContract, MissingProgramIsNotStarted) {
    // The failure must show in the return value even though the start is detached; a launcher that
    // reported only that a child process was created would return true here.
    EXPECT_FALSE(launcher->StartDetached((profile.Folder() / "no such program.exe").string(), {"-i", "x"}));
}

} // namespace
