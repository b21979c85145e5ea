#include "shell/InstanceHandover.h"
#include "platform/CommandLine.h"
#include "platform/ProgramInstance.h"
#include "support/RecordingDesktop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// The lock and the channel are the home folder's: a home of the test's own.
class InstanceHandoverTest : public testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        realHome_ = home ? home : "";
        setenv("HOME", home_.Path().c_str(), 1);
    }
    void TearDown() override { setenv("HOME", realHome_.c_str(), 1); }

    RecordingDesktop desktop;

private:
    TempFolder home_;
    std::string realHome_;
};

// A running program that holds the lock but whose message loop does not run (a request that
// hangs, a program that froze) never takes the hand-over: the second start says so and ends,
// instead of ending unseen. Once the running program has gone, a start takes its place.
TEST_F(InstanceHandoverTest, SecondStartSaysSoWhenTheRunningProgramDoesNotAnswer) {
    auto running = platform::CreateProgramInstance();
    ASSERT_EQ(running->TakeLock(0ms), platform::ProgramInstance::Lock::Taken) << running->Failure();

    auto second = platform::CreateProgramInstance();
    EXPECT_EQ(HandOverToRunningCopy(*second, platform::CommandLine(), desktop), kRunningCopyDoesNotAnswer);
    EXPECT_EQ(desktop.messages,
              std::vector<std::string>{"Taskvale-Zaza läuft bereits, antwortet aber nicht."});

    auto importRun = platform::CreateProgramInstance();
    EXPECT_EQ(
        HandOverToRunningCopy(*importRun, platform::CommandLine({"-tevraxml", "Projekt.velta"}), desktop),
        std::nullopt)
        << "an import run runs beside the tray program";

    running.reset();
    auto third = platform::CreateProgramInstance();
    EXPECT_EQ(HandOverToRunningCopy(*third, platform::CommandLine(), desktop), std::nullopt);
    EXPECT_EQ(desktop.messages.size(), 1u);
}

} // namespace
