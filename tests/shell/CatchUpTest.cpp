// The polls between the ticks: soon after a wake or a returning network, and again after 1, 2,
// 4, ... minutes when a poll found no connection; the scheduled ticks stay as they are.
#include "NotificationFixture.h"

namespace {

using CatchUp = NotificationFixture;

const std::string kRefused = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";
const std::string kServiceError = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";

TEST_F(CatchUp, AWakeOrAReturningNetworkBringsAPollWithinAMinute) {
    for (const char* event : {"resume", "network"}) {
        SCOPED_TRACE(event);
        auto program = StartRecording();
        program->Poll().SetIntervalMinutes(60);
        const std::size_t before = server.Requests().size();
        server.Respond(Answer200(List({Note("1", "Erste")})));
        if (std::string(event) == "resume")
            resume.Resume();
        else
            network.Return();
        platform::Timer& soon = *program->CatchUp().CatchUpTimer;
        ASSERT_TRUE(soon.Counting());
        EXPECT_LE(soon.Interval(), 60000);
        // A burst of changes makes one poll.
        network.Return();
        TickIfCounting(soon);
        EXPECT_FALSE(soon.Counting());
        EXPECT_EQ(server.Requests().size() - before, 1u);
        EXPECT_EQ(Rows(*program).size(), 1u);
        EXPECT_EQ(program->Poll().Timer1->Interval(), 3600000) << "the ticks stay as they are";
        EXPECT_TRUE(program->Poll().Timer1->Counting());
    }
}

// Without automatic polling, a usable key or in an import run, there is nothing to catch up
// with; and no catch-up asks for a key.
TEST_F(CatchUp, NothingIsCaughtUpWhereNoTickWouldPoll) {
    struct Case {
        const char* name;
        std::function<void(TrayProgram&)> arrange;
    };
    const Case cases[] = {
        {"no interval", [](TrayProgram&) {}},
        {"no usable key",
         [](TrayProgram& program) {
             program.Poll().SetIntervalMinutes(5);
             program.Session().SetApiKey("abc");
         }},
        {"polling stopped",
         [](TrayProgram& program) {
             program.Poll().SetIntervalMinutes(5);
             program.Poll().Timer1->SetEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto program = StartRecording();
        c.arrange(*program);
        resume.Resume();
        TickIfCounting(*program->CatchUp().CatchUpTimer);
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_TRUE(desktop.messages.empty());
    }
}

TEST_F(CatchUp, AfterNoConnectionTheNextTryComesSoonerNeverLaterThanTheInterval) {
    auto program = StartRecording();
    program->Poll().IntervalMinutes = 10;
    platform::Timer& retry = *program->CatchUp().RetryTimer;
    const auto unreachableAgain = [&] {
        server.HangUpBeforeHandshake();
        TickIfCounting(retry);
    };

    server.HangUpBeforeHandshake();
    program->Poll().Timer1Timer();
    std::vector<int> delays;
    while (retry.Counting() && delays.size() < 10) {
        delays.push_back(retry.Interval());
        unreachableAgain();
    }
    EXPECT_EQ(delays, (std::vector<int>{60000, 120000, 240000, 480000}))
        << "beyond that the tick, every 10 minutes, comes first";
    EXPECT_EQ(program->Poll().Timer1->Interval(), 600000);

    // The service's own answer, whatever it says, keeps the interval.
    for (const std::string& answer : {kRefused, kServiceError, Answer200(R"({"data":[{"id":)")}) {
        server.Respond(answer);
        program->Poll().Timer1Timer();
        EXPECT_FALSE(retry.Counting());
        server.HangUpBeforeHandshake();
        program->Poll().Timer1Timer();
        ASSERT_TRUE(retry.Counting());
        EXPECT_EQ(retry.Interval(), 60000) << "a poll that got through starts the count afresh";
    }
    EXPECT_EQ(program->Poll().Timer1->Interval(), 600000);
}

// A network that comes back deserves its own try, and the count starts afresh.
TEST_F(CatchUp, AReturningNetworkStartsTheCountAfresh) {
    auto program = StartRecording();
    program->Poll().SetIntervalMinutes(60);
    platform::Timer& retry = *program->CatchUp().RetryTimer;
    for (int poll = 0; poll < 3; ++poll) {
        server.HangUpBeforeHandshake();
        program->Poll().Timer1Timer();
    }
    EXPECT_EQ(retry.Interval(), 240000);
    network.Return();
    EXPECT_FALSE(retry.Counting());
    server.HangUpBeforeHandshake();
    TickIfCounting(*program->CatchUp().CatchUpTimer);
    EXPECT_EQ(retry.Interval(), 60000);

    program->MenuItemBeendenClick();
    EXPECT_FALSE(retry.Counting());
    network.Return();
    EXPECT_FALSE(program->CatchUp().CatchUpTimer->Counting()) << "an ending program catches up with nothing";
}

} // namespace
