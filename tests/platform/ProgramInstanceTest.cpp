/*
 * Checks how one copy of the program holds a lock while other copies pass requests to it. The test
 * process owns a ProgramInstance, and helper processes hold the lock, send requests or end. A
 * request from a helper arrives here as a callback that raises a counter, so a test has to run the
 * event loop through ProcessEventsUntil before it looks at that counter. Callbacks are expected
 * after the lock is taken and ListenForRequests has succeeded.
 */
#include "platform/ProgramInstance.h"
#include "platform/InstanceHelperProcess.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::ProgramInstance;
using Lock = ProgramInstance::Lock;
using Role = ProgramInstance::Role;

// This process plays the program; the helper program plays its other copies.
class ProgramInstanceContract : public testing::Test {
protected:
    void SetUp() override {
        instance->OnShowSettings = [this] { ++shown; };
        instance->OnEndRequested = [this] { ++ended; };
    }

    // Declared before the instance, so it is built first and destroyed last: the instance lives
    // wholly inside the private profile.
    TestUserProfile profile;
    std::unique_ptr<ProgramInstance> instance = platform::CreateProgramInstance();
    int shown = 0;
    int ended = 0;
};

TEST_F(ProgramInstanceContract, LockIsExclusiveAndFreedWhenItsHolderIsKilled) {
    InstanceHelperProcess holder({"start"});
    ASSERT_TRUE(holder.AwaitLine("listening"));
    EXPECT_EQ(instance->TakeLock(0ms), Lock::HeldByAnother);
    // A wait that runs out gives the same answer as no wait while the holder lives.
    EXPECT_EQ(instance->TakeLock(300ms), Lock::HeldByAnother);

    holder.Kill();
    ASSERT_EQ(instance->TakeLock(0ms), Lock::Taken) << instance->Failure();
    // What the killed holder left of its channel is no obstacle.
    ASSERT_TRUE(instance->ListenForRequests(Role::TrayProgram)) << instance->Failure();
    EXPECT_EQ(RunInstanceHelperAnswered({"send", "show-settings"}), 0);
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 1; }));
}

TEST_F(ProgramInstanceContract, WaitTakesTheLockOnceTheHolderHasEnded) {
    InstanceHelperProcess holder({"start"});
    ASSERT_TRUE(holder.AwaitLine("listening"));

    ASSERT_TRUE(platform::AskRunningToEnd());
    // The holder was just asked to end and may still have the lock, so the long limit gives it
    // time to leave.
    EXPECT_EQ(instance->TakeLock(30s), Lock::Taken) << instance->Failure();
    EXPECT_EQ(holder.AwaitExit(), 0);
    EXPECT_TRUE(holder.Saw("end"));
}

TEST_F(ProgramInstanceContract, SecondStartHandsOverAndRequestsReachTheTrayProgram) {
    ASSERT_EQ(instance->TakeLock(0ms), Lock::Taken) << instance->Failure();

    // Sent while this program still starts up: taken as its message loop runs (start-up's
    // steps run it), and kept until it listens.
    InstanceHelperProcess second({"start"});
    EXPECT_TRUE(ProcessEventsUntil([&] { return !second.Running(); }));
    EXPECT_EQ(second.AwaitExit(), 0);
    EXPECT_TRUE(second.Saw("handed-over"));
    ASSERT_TRUE(instance->ListenForRequests(Role::TrayProgram)) << instance->Failure();
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 1; }));

    EXPECT_EQ(RunInstanceHelperAnswered({"send", "end"}), 0);
    EXPECT_TRUE(ProcessEventsUntil([this] { return ended == 1; }));
    // The end request must not also count as a request to show the settings.
    EXPECT_EQ(shown, 1);
}

TEST_F(ProgramInstanceContract, NoRequestIsTakenWhenNoTrayProgramRuns) {
    EXPECT_FALSE(platform::AskRunningToShowSettings());
    EXPECT_FALSE(platform::AskRunningToEnd());
}

} // namespace
