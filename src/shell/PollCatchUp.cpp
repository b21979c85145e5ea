#include "shell/PollCatchUp.h"

#include "platform/Timer.h"

#include <algorithm>

namespace {
// 2^6 minutes is beyond the longest interval the settings page offers.
constexpr int kMostDoublings = 6;
} // namespace

PollCatchUp::PollCatchUp(std::function<void()> catchUpPoll, QObject* parent)
    : QObject(parent), poll_(std::move(catchUpPoll)) {
    CatchUpTimer = new platform::Timer(this, kCatchUpDelayMs, false);
    CatchUpTimer->OnTimer = [this] {
        CatchUpTimer->SetEnabled(false);
        poll_();
    };
    RetryTimer = new platform::Timer(this, kFirstRetryMs, false);
    RetryTimer->OnTimer = [this] {
        RetryTimer->SetEnabled(false);
        poll_();
    };
}

void PollCatchUp::SystemResumed() {
    CatchUpSoon("system resumed");
}

void PollCatchUp::NetworkReturned() {
    CatchUpSoon("network returned");
}

// A new network deserves a try of its own, and the back-off starts afresh. A burst of changes
// makes one poll: a running countdown is not restarted.
void PollCatchUp::CatchUpSoon(const char* why) {
    if (stopped_)
        return;
    failures_ = 0;
    RetryTimer->SetEnabled(false);
    if (!CatchUpTimer->Enabled() && Log)
        Log(std::string(why) + ": poll in " + std::to_string(kCatchUpDelayMs / 1000) + " s");
    CatchUpTimer->SetEnabled(true);
}

void PollCatchUp::PollEnded(bool noConnection, int intervalMs, int untilNextTickMs) {
    RetryTimer->SetEnabled(false);
    if (!noConnection || stopped_) {
        failures_ = 0;
        return;
    }
    const int doublings = std::min(failures_++, kMostDoublings);
    const int delay = std::min(kFirstRetryMs << doublings, intervalMs);
    // Without automatic polling there is nothing to bring forward; a tick that comes first
    // tries anyway.
    if (delay <= 0 || (untilNextTickMs >= 0 && untilNextTickMs <= delay))
        return;
    if (Log)
        Log("no connection: next try in " + std::to_string(delay / 60000) + " min");
    RetryTimer->SetInterval(delay);
    RetryTimer->SetEnabled(true);
}

void PollCatchUp::Stop() {
    stopped_ = true;
    CatchUpTimer->SetEnabled(false);
    RetryTimer->SetEnabled(false);
}
