#include "platform/ProcessLauncher.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Waits for the started program's record; the deadline only ends a hung test.
std::optional<std::vector<std::string>> AwaitRecordedArguments(const std::filesystem::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(record)) {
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

class ProcessLauncherContract : public testing::Test {
protected:
    TestUserProfile profile;
    std::unique_ptr<platform::ProcessLauncher> launcher = platform::CreateProcessLauncher();
};

TEST_F(ProcessLauncherContract, ArgumentsArriveExactly) {
    const auto record = profile.Folder() / "arguments";
    SetTestEnvironmentVariable("TASKVALE_ARG_RECORDER_OUTPUT", record.string());
    const std::vector<std::string> arguments{"-i", "C:\\Program Files\\Brevant\\it's \"old\" 100%.exe"};

    const std::string recorder = std::filesystem::path(TASKVALE_ARG_RECORDER).make_preferred().string();
    ASSERT_TRUE(launcher->StartDetached(recorder, arguments));

    EXPECT_EQ(AwaitRecordedArguments(record), arguments);
}

TEST_F(ProcessLauncherContract, MissingProgramIsNotStarted) {
    EXPECT_FALSE(launcher->StartDetached((profile.Folder() / "no such program.exe").string(), {"-i", "x"}));
}

} // namespace
