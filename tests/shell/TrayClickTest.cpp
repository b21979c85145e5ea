#include "NotificationFixture.h"

#include "shell/TrayClick.h"
#include "ui_uTrayIcon.h"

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
    ChooseListForDouble
};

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
    void Deliver(TFormTrayIcon& form, Event event) {
        switch (event) {
        case Event::Click:
            emit form.TrayIconHarbolt->activated(QSystemTrayIcon::Trigger);
            break;
        case Event::DoubleClick:
            emit form.TrayIconHarbolt->activated(QSystemTrayIcon::DoubleClick);
            break;
        case Event::ContextClick:
            emit form.TrayIconHarbolt->activated(QSystemTrayIcon::Context);
            break;
        case Event::MiddleClick:
            emit form.TrayIconHarbolt->activated(QSystemTrayIcon::MiddleClick);
            break;
        case Event::SingleTick:
            if (form.TimerSnglClick->Counting())
                form.TimerSnglClick->OnTimer();
            break;
        case Event::DoubleTick:
            if (form.TimerDoppelClick->Counting())
                form.TimerDoppelClick->OnTimer();
            break;
        case Event::ChooseListForDouble:
            form.ui->CheckDouble->setCurrentIndex(0);
            break;
        }
    }
};

TEST_P(ClickHandling, RunsTheChosenActionsAtTheRightEvents) {
    auto form = StartRecording();
    form->ui->CheckSingle->setCurrentIndex(GetParam().single);
    form->ui->CheckDouble->setCurrentIndex(GetParam().dbl);
    std::vector<std::string> actions;
    for (Event event : GetParam().events) {
        form->NotifyList->hide();
        desktop.openedUrls.clear();
        Deliver(*form, event);
        std::string ran = form->NotifyList->isVisible() ? "list" : "";
        for (const auto& url : desktop.openedUrls)
            ran += url == server.BaseAddress() ? "web" : "web(" + url + ")";
        actions.push_back(ran);
    }
    EXPECT_EQ(actions, GetParam().actions);
    EXPECT_TRUE(desktop.messages.empty());
}

using E = Event;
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

TEST_F(Tray, LoneClickActsOnceItsRealTimerHasRun) {
    auto form = StartRecording();
    emit form->TrayIconHarbolt->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(form->NotifyList->isVisible()) << "not at once";
    EXPECT_EQ(form->TimerSnglClick->Interval(), 500);
    QElapsedTimer waited;
    waited.start();
    while (!form->NotifyList->isVisible() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(form->NotifyList->isVisible());
    EXPECT_FALSE(form->TimerSnglClick->Enabled()) << "a one-shot";
    EXPECT_EQ(form->NotifyList->windowTitle().toStdString(), "Harbolt Nachrichten 2.0.5");
}

TEST_F(Tray, MenuCommands) {
    server.Respond(Answer200(List({Note("1", "Erste")})));
    auto form = StartRecording();
    EXPECT_EQ(form->TrayIconHarbolt->contextMenu(), form->IconPopupMenu);

    form->MenuItem5->trigger();
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{server.BaseAddress()}) << "the address exactly";

    form->MenuItem3->trigger();
    EXPECT_EQ(server.Requests().size(), 1u) << "Jetzt Prüfen polls at once";
    EXPECT_EQ(balloons.size(), 1u);

    form->NotifyList->ui->BtnRefresh->click();
    EXPECT_EQ(server.Requests().size(), 2u) << "Aktualisieren polls as well";

    form->MenuItem1->trigger();
    EXPECT_TRUE(form->NotifyList->isVisible());
    EXPECT_EQ(form->NotifyList->windowTitle().toStdString(), "Harbolt Nachrichten 2.0.5");
    form->NotifyList->ui->BClose->click();
    form->MenuItem1->trigger();
    EXPECT_TRUE(form->NotifyList->isVisible());
    EXPECT_EQ(Rows(*form).size(), 1u) << "the same rows come back";

    form->MenuItemEinstellungen->trigger();
    EXPECT_TRUE(form->isVisible());

    QPointer<TFNotyList> list = form->NotifyList;
    form->MenuItemBeenden->trigger();
    EXPECT_GE(desktop.terminations, 1);
    EXPECT_FALSE(form->TrayIconHarbolt->isVisible());
    EXPECT_FALSE(list) << "closing frees the list window";
    EXPECT_TRUE(desktop.errorReports.empty());
}

TEST_F(Tray, BeendenInTheMenuBarEndsTheProgramToo) {
    auto form = StartRecording();
    form->Menu1ItemBeenden->trigger();
    EXPECT_GE(desktop.terminations, 1);
    EXPECT_FALSE(form->TrayIconHarbolt->isVisible());
    EXPECT_FALSE(form->NotifyList);
}

TEST_F(Tray, CommandsDuringStartUpBeforeTheListWindowExistsAreIgnored) {
    int runs = 0;
    openStore = [&](platform::StoreAccess access) {
        // Start-up dispatches pending messages while it reads the settings; the window is
        // half made at that point.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TFormTrayIcon*>(widget);
            if (!form || form->NotifyList || runs > 0)
                continue;
            ++runs;
            form->ui->CheckSingle->setCurrentIndex(0);
            form->ui->CheckDouble->setCurrentIndex(0);
            form->MenuItem1->trigger();
            form->MenuItem3->trigger();
            form->Timer1Timer();
            emit form->TrayIconHarbolt->activated(QSystemTrayIcon::DoubleClick);
            form->TimerSnglClickTimer();
        }
        return Store(access);
    };
    auto form = StartRecording();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(desktop.errorReports.empty());
    ASSERT_TRUE(form->NotifyList);
    EXPECT_FALSE(form->NotifyList->isVisible());
}

} // namespace
