#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

// A message-loop timer with the semantics the program's timers rely on, which QTimer
// alone does not give: switching on a running timer does not restart it; setting the
// interval it already has leaves the countdown alone, a different one restarts it; an
// interval of 0 never ticks while the timer stays enabled.
class Timer : public QObject {
public:
    Timer(QObject* parent, int intervalMs, bool enabled);

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void SetInterval(int intervalMs);
    int Interval() const { return interval_; }
    // True while a countdown runs (enabled with a non-zero interval).
    bool Counting() const { return timer_.isActive(); }
    // Milliseconds left of the running countdown, -1 when none runs.
    int RemainingTime() const { return timer_.remainingTime(); }

    std::function<void()> OnTimer;
    // Runs each time the timer is switched on while off.
    std::function<void()> OnStartTimer;

private:
    void Restart();

    QTimer timer_;
    int interval_;
    bool enabled_ = false;
};

} // namespace platform
