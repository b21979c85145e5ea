// The wake from sleep on Linux: logind's PrepareForSleep on a private "system" bus of the
// test's own, which the program finds through DBUS_SYSTEM_BUS_ADDRESS as it finds the real one.
#include "PrivateBus.h"

#include "platform/ResumeWatch.h"

#include <QDBusMessage>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QDBusMessage PrepareForSleep(bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                     "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << sleeping;
    return signal;
}

TEST(LogindResumeWatch, SaysWhenLogindReportsTheWakeAndOnlyThen) {
    std::string whyNot;
    auto bus = PrivateBus::Start(whyNot);
    if (!bus)
        GTEST_SKIP() << "no private bus: " << whyNot;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus->Address().c_str(), 1);
    QDBusConnection logind = bus->Connect();
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    const auto watch = platform::CreateResumeWatch();
    int resumed = 0;
    watch->OnResumed = [&] { ++resumed; };

    // The watch listens on the program's system bus connection.
    QDBusConnection system = QDBusConnection::systemBus();
    ASSERT_TRUE(system.isConnected());

    logind.send(PrepareForSleep(true));
    QDBusConnection impostor = bus->Connect();
    impostor.send(PrepareForSleep(false));
    DeliverPending(impostor);
    DeliverPending(logind);
    DeliverPending(system);
    EXPECT_EQ(resumed, 0) << "going to sleep, or another sender than logind, is no wake";

    logind.send(PrepareForSleep(false));
    ASSERT_TRUE(RunEventsUntil([&] { return resumed > 0; })) << "the wake was not reported";
    DeliverPending(system);
    EXPECT_EQ(resumed, 1);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
