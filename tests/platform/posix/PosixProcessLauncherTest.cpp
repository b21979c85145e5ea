/*
 * Checks that a detached start returns false for paths that cannot be executed, and that a program
 * which did start is not left as a child of the calling process. Each test gets a temporary
 * profile and a launcher of its own.
 */
#include "platform/ProcessLauncher.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

class PosixProcessLauncher : public testing::Test {
protected:
    TestUserProfile profile;
    std::unique_ptr<platform::ProcessLauncher> launcher = platform::CreateProcessLauncher();
};

TEST_F(PosixProcessLauncher, ProgramThatCannotRunIsReported) {
    const auto notExecutable = profile.Folder() / "program";
    WriteTestFile(notExecutable, "#!/bin/sh\nexit 0\n");
    // Mode 0600 leaves no execute bit for anyone, so the start is refused even to root, although
    // the text is a valid script.
    chmod(notExecutable.c_str(), 0600);
    EXPECT_FALSE(launcher->StartDetached(notExecutable.string(), {}));
    EXPECT_FALSE(launcher->StartDetached(profile.Folder().string(), {}));
    EXPECT_FALSE(launcher->StartDetached("", {}));
}

TEST_F(PosixProcessLauncher, StartedProgramIsNoChildOfOurs) {
    SetTestEnvironmentVariable("TASKVALE_ARG_RECORDER_OUTPUT", (profile.Folder() / "arguments").string());
    ASSERT_TRUE(launcher->StartDetached(TASKVALE_ARG_RECORDER, {}));
    // With -1 and WNOHANG, waitpid returns 0 while a child runs and its pid once it has ended;
    // only -1 with ECHILD proves there is no child.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
