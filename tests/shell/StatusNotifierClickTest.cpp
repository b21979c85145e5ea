#include "NotificationFixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QStyleHints>
#include <QSystemTrayIcon>

namespace {

// A host that speaks D-Bus calls Activate once per click; Qt reports each as Trigger. The
// clock is the test's: Wait moves it on, and the timers tick only when told to.
enum class Event {
    Activate,
    ContextMenu,
    // Reaches the program as a middle click, which must start no timer and run no action.
    SecondaryActivate,
    Wait,
    SingleTick,
    DoubleTick,
    DoubleClickInterval
};

// The default lets steps without a duration be written with the event alone.
struct Step {
    Event event;
    int ms = 0; // Wait: how long; DoubleClickInterval: the desktop's new interval
};

// The steps and actions must have the same length, because one entry is collected per step, even
// when nothing ran.
struct ActivationCase {
    const char* name;
    platform::TrayHost host;
    std::vector<Step> steps;
    // What ran after each step: "" nothing, "list" the list window shown, "web" the service opened.
    std::vector<std::string> actions;
};

// Fixed, so that the waits in the cases mean the same on any machine: 120 ms lies inside the
// interval and 600 ms outside.
constexpr int kDesktopInterval = 400;

class ActivationPairing : public NotificationFixture, public testing::WithParamInterface<ActivationCase> {
protected:
    void SetUp() override {
        NotificationFixture::SetUp();
        hints = QGuiApplication::styleHints();
        // The style hints belong to the application and outlive the test, so the old interval is
        // kept here and put back in TearDown; without that, later tests would run with 400 ms.
        intervalBefore = hints->mouseDoubleClickInterval();
        hints->setMouseDoubleClickInterval(kDesktopInterval);
    }
    void TearDown() override {
        hints->setMouseDoubleClickInterval(intervalBefore);
        NotificationFixture::TearDown();
    }

    void Deliver(NotificationAreaIcon& tray, const Step& step) {
        switch (step.event) {
        case Event::Activate:
            emit tray.TrayIconHarbolt->activated(QSystemTrayIcon::Trigger);
            break;
        case Event::ContextMenu:
            emit tray.TrayIconHarbolt->activated(QSystemTrayIcon::Context);
            break;
        case Event::SecondaryActivate:
            emit tray.TrayIconHarbolt->activated(QSystemTrayIcon::MiddleClick);
            break;
        case Event::Wait:
            now += step.ms;
            break;
        case Event::SingleTick:
            TickIfCounting(*tray.TimerSnglClick);
            break;
        case Event::DoubleTick:
            TickIfCounting(*tray.TimerDoppelClick);
            break;
        case Event::DoubleClickInterval:
            hints->setMouseDoubleClickInterval(step.ms);
            break;
        }
    }

    QStyleHints* hints = nullptr;
    int intervalBefore = 0;
    qint64 now = 1000000;
};

TEST_P(ActivationPairing, RunsTheChosenActionsAtTheRightEvents) {
    auto program = StartRecording();
    Combo(*program, "CheckSingle")->setCurrentIndex(0);
    Combo(*program, "CheckDouble")->setCurrentIndex(1);
    NotificationAreaIcon& tray = program->Tray();
    tray.Host = GetParam().host;
    tray.Clock = [this] { return now; };
    TakeWhatRan(*program); // whatever start-up showed is not a click's doing
    std::vector<std::string> actions;
    for (const Step& step : GetParam().steps) {
        Deliver(tray, step);
        actions.push_back(TakeWhatRan(*program));
    }
    EXPECT_EQ(actions, GetParam().actions);
    EXPECT_TRUE(desktop.messages.empty());
}

using E = Event;
// The host on which activations are paired by time.
constexpr auto kDBus = platform::TrayHost::StatusNotifier;
constexpr auto kClassic = platform::TrayHost::Classic;
// The gap must be shorter than the interval: 120 ms against 400 is a double click, exactly 400 is
// not and ends in one list at the tick. A completed pair is used up: with activations at 0, 100
// and 200 ms and the lockout ended after the second, the third starts a new single click although
// it is just 100 ms later. The interval is read at the click, so a gap of 300 ms is too long at
// 200 and a double click at 800.
INSTANTIATE_TEST_SUITE_P(
    , ActivationPairing,
    testing::Values(
        ActivationCase{"TwoActivationsWithinTheIntervalAreADoubleClick",
                       kDBus,
                       {{E::Activate}, {E::Wait, 120}, {E::Activate}, {E::SingleTick}, {E::DoubleTick}},
                       {"", "", "web", "", ""}},
        ActivationCase{"OneActivationRunsTheSingleActionWhenItsTimerTicks",
                       kDBus,
                       {{E::Activate}, {E::Wait, 600}, {E::SingleTick}, {E::SingleTick}},
                       {"", "", "list", ""}},
        ActivationCase{
            "ASecondActivationAtTheIntervalIsNoDoubleClick",
            kDBus,
            {{E::Activate}, {E::Wait, kDesktopInterval}, {E::Activate}, {E::SingleTick}, {E::DoubleTick}},
            {"", "", "", "list", ""}},
        ActivationCase{"AThirdActivationFallsIntoTheLockout",
                       kDBus,
                       {{E::Activate},
                        {E::Wait, 50},
                        {E::Activate},
                        {E::Wait, 50},
                        {E::Activate},
                        {E::SingleTick},
                        {E::DoubleTick}},
                       {"", "", "web", "", "", "", ""}},
        ActivationCase{"AfterTheLockoutAnActivationIsANewSingleClick",
                       kDBus,
                       {{E::Activate},
                        {E::Wait, 100},
                        {E::Activate},
                        {E::DoubleTick},
                        {E::Wait, 100},
                        {E::Activate},
                        {E::Wait, 100},
                        {E::SingleTick}},
                       {"", "", "web", "", "", "", "", "list"}},
        ActivationCase{"TwoDoubleClicksInARowRunTheDoubleActionTwice",
                       kDBus,
                       {{E::Activate},
                        {E::Wait, 100},
                        {E::Activate},
                        {E::Wait, 600},
                        {E::DoubleTick},
                        {E::Activate},
                        {E::Wait, 100},
                        {E::Activate}},
                       {"", "", "web", "", "", "", "", "web"}},
        ActivationCase{"TheDesktopsIntervalAsItIsAtTheClick",
                       kDBus,
                       {{E::DoubleClickInterval, 200},
                        {E::Activate},
                        {E::Wait, 300},
                        {E::Activate},
                        {E::SingleTick},
                        {E::DoubleClickInterval, 800},
                        {E::Activate},
                        {E::Wait, 300},
                        {E::Activate}},
                       {"", "", "", "", "list", "", "", "", "web"}},
        ActivationCase{"ContextMenuAndSecondaryActivateAreNoClicks",
                       kDBus,
                       {{E::ContextMenu}, {E::SecondaryActivate}, {E::SingleTick}, {E::DoubleTick}},
                       {"", "", "", ""}},
        // A classic tray reports its double clicks itself; two quick clicks it does not call a
        // double click stay one single click there.
        ActivationCase{"ClassicTrayPairsNoActivations",
                       kClassic,
                       {{E::Activate}, {E::Wait, 100}, {E::Activate}, {E::SingleTick}, {E::DoubleTick}},
                       {"", "", "", "list", ""}}),
    [](const testing::TestParamInfo<ActivationCase>& info) { return std::string(info.param.name); });

using TrayHostChoice = NotificationFixture;

// The first check covers the choice made at start-up; the others ask the function directly, since
// a test process runs on one platform and cannot try another.
TEST_F(TrayHostChoice, OnlyAPlatformThatQtGivesADBusIconAsksForOne) {
    auto program = StartRecording();
    EXPECT_EQ(program->Tray().Host, platform::TrayHost::Classic)
        << "the offscreen platform shows no D-Bus icon";
    EXPECT_EQ(platform::TrayHostFor("offscreen"), platform::TrayHost::Classic);
    EXPECT_EQ(platform::TrayHostFor("windows"), platform::TrayHost::Classic);
}

} // namespace
