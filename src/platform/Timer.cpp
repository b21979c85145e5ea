/*
 * Wraps a QTimer so that changes of state or interval pass through Restart, which starts a
 * countdown only when enabled with a positive interval.
 */
#include "platform/Timer.h"

namespace platform {

Timer::Timer(QObject* parent, int intervalMs, bool enabled) : QObject(parent), interval_(intervalMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (enabled_ && OnTimer)
            OnTimer();
    });
    // enabled_ is still false here, so true takes the full switch-on path, with OnStartTimer not
    // yet set.
    SetEnabled(enabled);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (!enabled) {
        timer_.stop();
        return;
    }
    if (OnStartTimer)
        OnStartTimer();
    Restart();
}

void Timer::SetInterval(int intervalMs) {
    if (intervalMs == interval_)
        return;
    interval_ = intervalMs;
    Restart();
}

void Timer::Restart() {
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

} // namespace platform
