#include "NotificationFixture.h"

#include "shell/TrayClick.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// What the user does and what the message loop delivers; ticks come only from running timers.
enum class Event {
    Click,
    DoubleClick,
    ContextClick,
    MiddleClick,
    SingleTick,
    DoubleTick,
    // Changes the selector in the middle of a sequence without saving, to show that the form's
    // current entry counts and not the stored one.
    ChooseListForDouble
};

// The two numbers are selector entries: 0 shows the list, 1 opens the service and -1 is no choice.
// Like the events, the expected actions are one per event, with an empty text where nothing may
// run.
struct ClickCase {
    const char* name;
    int single;
    int dbl;
    std::vector<Event> events;
    // What ran after each event: "" nothing, "list" the list window shown, "web" the service opened.
    std::vector<std::string> actions;
};

class ClickHandling : public NotificationFixture, public testing::WithParamInterface<ClickCase> {
protected:
    void Deliver(TrayProgram& program, Event event) {
        NotificationAreaIcon& tray = program.Tray();
        switch (event) {
        case Event::Click:
            emit tray.TrayIconHarbolt->activated(QSystemTrayIcon::Trigger);
            break;
        case Event::DoubleClick:
            emit tray.TrayIconHarbolt->activated(QSystemTrayIcon::DoubleClick);
            break;
        case Event::ContextClick:
            emit tray.TrayIconHarbolt->activated(QSystemTrayIcon::Context);
            break;
        case Event::MiddleClick:
            emit tray.TrayIconHarbolt->activated(QSystemTrayIcon::MiddleClick);
            break;
        case Event::SingleTick:
            TickIfCounting(*tray.TimerSnglClick);
            break;
        case Event::DoubleTick:
            TickIfCounting(*tray.TimerDoppelClick);
            break;
        case Event::ChooseListForDouble:
            Combo(program, "CheckDouble")->setCurrentIndex(0);
            break;
        }
    }
};

TEST_P(ClickHandling, RunsTheChosenActionsAtTheRightEvents) {
    auto program = StartRecording();
    // Set after start-up and not saved, so the clicks are judged by what the selectors show.
    Combo(*program, "CheckSingle")->setCurrentIndex(GetParam().single);
    Combo(*program, "CheckDouble")->setCurrentIndex(GetParam().dbl);
    TakeWhatRan(*program); // whatever start-up showed is not a click's doing
    std::vector<std::string> actions;
    for (Event event : GetParam().events) {
        Deliver(*program, event);
        actions.push_back(TakeWhatRan(*program));
    }
    EXPECT_EQ(actions, GetParam().actions);
    EXPECT_TRUE(desktop.messages.empty());
}

using E = Event;
// In the first case the click starts the single timer and the double click opens the service and
// stops it, so the later single ticks find nothing to do; the trailing click is dropped because
// the double timer has not ticked yet. In the lockout case the dropped click leaves no trace
// either, and the same click after the double tick leads to the service. Two clicks without a
// double click share one timer and give one action, not two.
INSTANTIATE_TEST_SUITE_P(
    , ClickHandling,
    testing::Values(
        // X11 delivers press, double click; the trailing click of other systems falls into the lockout.
        ClickCase{"DoubleClickRunsOnlyTheDoubleAction",
                  0,
                  1,
                  {E::Click, E::DoubleClick, E::Click, E::SingleTick, E::DoubleTick, E::SingleTick},
                  {"", "web", "", "", "", ""}},
        ClickCase{"DoubleClickAsWindowsDeliversIt",
                  0,
                  1,
                  {E::Click, E::DoubleClick, E::SingleTick, E::DoubleTick},
                  {"", "web", "", ""}},
        ClickCase{"LoneClickRunsTheSingleActionWhenItsTimerTicks",
                  0,
                  1,
                  {E::Click, E::SingleTick, E::SingleTick},
                  {"", "list", ""}},
        ClickCase{"ClickInTheLockoutIsIgnoredAndAfterItCountsAgain",
                  1,
                  0,
                  {E::DoubleClick, E::Click, E::SingleTick, E::DoubleTick, E::Click, E::SingleTick},
                  {"list", "", "", "", "", "web"}},
        ClickCase{"TwoQuickClicksWithoutADoubleClickGiveOneSingleAction",
                  1,
                  0,
                  {E::Click, E::Click, E::SingleTick, E::SingleTick},
                  {"", "", "web", ""}},
        ClickCase{"BothSelectorsOnTheListShowItOnce",
                  0,
                  0,
                  {E::Click, E::DoubleClick, E::Click, E::SingleTick, E::DoubleTick},
                  {"", "list", "", "", ""}},
        ClickCase{"ChangedSelectorCountsBeforeSaving",
                  0,
                  1,
                  {E::DoubleClick, E::DoubleTick, E::ChooseListForDouble, E::DoubleClick},
                  {"web", "", "", "list"}},
        ClickCase{
            "NoEntryChosenDoesNothing", -1, -1, {E::Click, E::SingleTick, E::DoubleClick}, {"", "", ""}},
        ClickCase{"ContextMenuAndMiddleButtonAreNoClicks",
                  0,
                  0,
                  {E::ContextClick, E::MiddleClick, E::SingleTick, E::DoubleTick},
                  {"", "", "", ""}}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

using Tray = NotificationFixture;

// No selector is set here: the laid-out entry for a single click is the list, so the window's
// appearance shows that the action ran.
TEST_F(Tray, LoneClickActsOnceItsRealTimerHasRun) {
    auto program = StartRecording();
    emit program->Tray().TrayIconHarbolt->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(program->NotifyList()->isVisible()) << "not at once";
    // Half a second is the time in which a double click can still replace the single action.
    EXPECT_EQ(program->Tray().TimerSnglClick->Interval(), 500);
    QElapsedTimer waited;
    waited.start();
    // Waits for the effect instead of a fixed time, with 10 s as the limit for slow machines.
    while (!program->NotifyList()->isVisible() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(program->NotifyList()->isVisible());
    EXPECT_FALSE(program->Tray().TimerSnglClick->Enabled()) << "a one-shot";
    EXPECT_EQ(program->NotifyList()->windowTitle().toStdString(),
              "Harbolt Nachrichten " TASKVALE_VERSION_TEXT);
}

TEST_F(Tray, MenuCommands) {
    server.Respond(Answer200(List({Note("1", "Erste")})));
    auto program = StartRecording();
    EXPECT_EQ(program->Tray().TrayIconHarbolt->contextMenu(), program->Tray().IconPopupMenu);

    program->Tray().MenuItem5->trigger();
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{server.BaseAddress()}) << "the address exactly";

    program->Tray().MenuItem3->trigger();
    EXPECT_EQ(server.Requests().size(), 1u) << "Jetzt Prüfen polls at once";
    EXPECT_EQ(balloons.size(), 1u);

    ListButton(*program, "BtnRefresh")->click();
    EXPECT_EQ(server.Requests().size(), 2u) << "Aktualisieren polls as well";

    program->Tray().MenuItem1->trigger();
    EXPECT_TRUE(program->NotifyList()->isVisible());
    EXPECT_EQ(program->NotifyList()->windowTitle().toStdString(),
              "Harbolt Nachrichten " TASKVALE_VERSION_TEXT);
    ListButton(*program, "BClose")->click();
    program->Tray().MenuItem1->trigger();
    EXPECT_TRUE(program->NotifyList()->isVisible());
    EXPECT_EQ(Rows(*program).size(), 1u) << "the same rows come back";

    program->Tray().MenuItemEinstellungen->trigger();
    EXPECT_TRUE(program->FormTrayIcon().isVisible());

    QPointer<TFNotyList> list = program->NotifyList();
    program->Tray().MenuItemBeenden->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(desktop.terminations, 1);
    EXPECT_FALSE(program->Tray().TrayIconHarbolt->isVisible());
    EXPECT_FALSE(list) << "closing frees the list window";
    EXPECT_TRUE(desktop.errorReports.empty());
}

TEST_F(Tray, BeendenInTheMenuBarEndsTheProgramToo) {
    auto program = StartRecording();
    program->FormTrayIcon().Menu1ItemBeenden->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(desktop.terminations, 1);
    EXPECT_FALSE(program->Tray().TrayIconHarbolt->isVisible());
    EXPECT_FALSE(program->NotifyList());
}

TEST_F(Tray, CommandsDuringStartUpBeforeTheListWindowExistsAreIgnored) {
    int runs = 0;
    TrayProgram* starting = nullptr;
    openStore = [&](platform::StoreAccess access) {
        // Start-up reads the settings before it makes the list window.
        if (starting && !starting->NotifyList() && runs++ == 0) {
            Combo(*starting, "CheckSingle")->setCurrentIndex(0);
            Combo(*starting, "CheckDouble")->setCurrentIndex(0);
            starting->Tray().MenuItem1->trigger();
            starting->Tray().MenuItem3->trigger();
            starting->Poll().Timer1Timer();
            emit starting->Tray().TrayIconHarbolt->activated(QSystemTrayIcon::DoubleClick);
            starting->Tray().TimerSnglClickTimer();
        }
        return Store(access);
    };
    ShellServices services = Services();
    services.showBalloon = [](const Balloon&) {};
    auto program = std::make_unique<TrayProgram>(std::move(services));
    starting = program.get();
    program->FormCreate();
    program->FormTrayIcon().show();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(desktop.errorReports.empty());
    ASSERT_TRUE(program->NotifyList());
    EXPECT_FALSE(program->NotifyList()->isVisible());
}

} // namespace
