#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace platform {
class Timer;
}

// The polls between the scheduled ticks: soon after the system wakes or the network comes
// back, and after a poll that found no connection again after 1, 2, 4, ... minutes, never later
// than the interval. The ticks themselves stay as they are.
class PollCatchUp : public QObject {
public:
    // Long enough for a network that comes back to settle (its addresses and routes come one by
    // one), well within the minute the user waits.
    static constexpr int kCatchUpDelayMs = 5000;
    static constexpr int kFirstRetryMs = 60000;

    // `catchUpPoll` polls unless automatic polling is off.
    explicit PollCatchUp(std::function<void()> catchUpPoll, QObject* parent = nullptr);

    // One-shot: the poll after a wake or a returning network.
    platform::Timer* CatchUpTimer = nullptr;
    // One-shot: the next try after a poll that found no connection.
    platform::Timer* RetryTimer = nullptr;
    // Where the program says what it does, for the diagnostics log.
    std::function<void(const std::string&)> Log;

    void SystemResumed();
    void NetworkReturned();
    // A poll ended; `noConnection` when it failed for want of a connection. `intervalMs` is the
    // polling interval (0: no automatic polling) and `untilNextTickMs` the time to the next
    // scheduled tick (-1: none counts down).
    void PollEnded(bool noConnection, int intervalMs, int untilNextTickMs);
    // The program ends.
    void Stop();

private:
    void CatchUpSoon(const char* why);

    std::function<void()> poll_;
    int failures_ = 0;
    bool stopped_ = false;
};
