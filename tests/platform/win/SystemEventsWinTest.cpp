// What Windows says of the user's attention, the wake from sleep and the machine's addresses,
// asked as the program asks it. Under Wine the suite prints what Wine answers.
#include "platform/win/AddressNetworkWatch.h"
#include "platform/win/PowerResumeWatch.h"
#include "platform/win/ShellQuietTime.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

void EnsureEventLoop() {
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

TEST(ShellQuietTime, BusyFullScreenPresentationAndQuietTimeHoldBalloonsBack) {
    const struct {
        QUERY_USER_NOTIFICATION_STATE state;
        bool holdsBack;
    } cases[] = {
        {QUNS_NOT_PRESENT, false},
        {QUNS_BUSY, true},
        {QUNS_RUNNING_D3D_FULL_SCREEN, true},
        {QUNS_PRESENTATION_MODE, true},
        {QUNS_ACCEPTS_NOTIFICATIONS, false},
        {QUNS_QUIET_TIME, true},
        {QUNS_APP, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::win::HoldsBackBalloons(c.state), c.holdsBack) << c.state;

    const auto state = platform::win::UserNotificationState();
    std::printf("SHQueryUserNotificationState answers %s\n",
                state ? std::to_string(static_cast<int>(*state)).c_str() : "with a failure");
    RecordProperty("user_notification_state", state ? static_cast<int>(*state) : -1);
    const auto quiet = platform::CreateDesktopQuietTime();
    EXPECT_EQ(quiet->UserIsBusy(), state && platform::win::HoldsBackBalloons(*state));
}

// The window is a top-level one, which broadcasts reach; only the automatic resume counts, as
// Windows sends it after every wake.
TEST(PowerResumeWatch, APowerBroadcastOfTheWakeReachesIt) {
    platform::win::PowerResumeWatch watch;
    ASSERT_NE(watch.Window(), nullptr);
    EXPECT_EQ(GetAncestor(watch.Window(), GA_PARENT), GetDesktopWindow())
        << "message-only windows get no broadcasts";
    int resumed = 0;
    watch.OnResumed = [&] { ++resumed; };
    for (WPARAM event :
         {WPARAM{PBT_APMSUSPEND}, WPARAM{PBT_APMPOWERSTATUSCHANGE}, WPARAM{PBT_APMRESUMESUSPEND}})
        EXPECT_EQ(SendMessageW(watch.Window(), WM_POWERBROADCAST, event, 0), TRUE);
    EXPECT_EQ(resumed, 0);
    SendMessageW(watch.Window(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_EQ(resumed, 1);
}

TEST(AddressNetworkWatch, AsksWindowsForAddressChanges) {
    EnsureEventLoop();
    platform::win::AddressNetworkWatch watch;
    const auto addresses = platform::win::UsableAddresses();
    std::printf("NotifyAddrChange answers %lu; usable addresses: %zu\n", watch.LastAnswer(),
                addresses.size());
    RecordProperty("notify_addr_change", static_cast<int>(watch.LastAnswer()));
    EXPECT_EQ(watch.Listening(), watch.LastAnswer() == ERROR_IO_PENDING);
    // The machine's own address reaches no service.
    const std::string loopback("\x02\x00\x00\x00\x7f\x00\x00\x01", 8);
    for (const std::string& address : addresses)
        EXPECT_EQ(address.find(loopback), std::string::npos);
}

} // namespace
