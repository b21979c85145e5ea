/*
 * Checks the timer's own rules on top of a plain countdown: switching on twice or setting the same
 * interval leaves the countdown alone, and an interval of zero means no ticks.
 */
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(Timer, SwitchingOnARunningTimerDoesNotRestartIt) {
    platform::Timer timer(nullptr, 100000, false);
    int starts = 0;
    timer.OnStartTimer = [&] { ++starts; };
    timer.SetEnabled(true);
    // Lets the remaining time fall, so that a restart would show as a jump back up. At 100 seconds
    // the timer cannot expire during the test.
    QThread::msleep(20);
    const int before = timer.RemainingTime();
    timer.SetEnabled(true);
    EXPECT_LE(timer.RemainingTime(), before);
    EXPECT_EQ(starts, 1);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    EXPECT_EQ(starts, 2) << "the start handler runs each time the timer is switched on while off";
}

TEST(Timer, OnlyAChangedIntervalRestartsTheCountdown) {
    platform::Timer timer(nullptr, 100000, true);
    QThread::msleep(20);
    const int before = timer.RemainingTime();
    timer.SetInterval(100000);
    EXPECT_LE(timer.RemainingTime(), before);
    timer.SetInterval(100001);
    EXPECT_GT(timer.RemainingTime(), before);
}

// Enabled and counting are separate states here: a Qt timer with interval 0 would fire on each
// pass of the event loop.
TEST(Timer, IntervalZeroNeverTicksWhileEnabled) {
    platform::Timer timer(nullptr, 0, true);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.Counting());
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(1);
    QElapsedTimer waited;
    waited.start();
    // The limit turns a timer that never ticks into a failure instead of a hang.
    while (ticks == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GT(ticks, 0) << "a non-zero interval makes the enabled timer tick";
}

} // namespace
