// The program on a desktop whose notification area speaks D-Bus (StatusNotifierItem): its
// icon registered with the watcher, clicks as the host's Activate calls, its menu through
// com.canonical.dbusmenu and its balloons as org.freedesktop.Notifications, with their buttons
// where the notification server offers actions.
#include "DBusDesktopTest.h"
#include "WindowTitles.h"

#include "platform/posix/StatusNotifierWatcher.h"

#include <QDBusMessage>

namespace desktop {
namespace {

using namespace std::chrono_literals;

// Qt shows its icon as a StatusNotifierItem when the session bus has a watcher with a
// registered host; the program asks the same.
TEST(TrayHostOnTheBus, IsADBusOneWhenAWatcherReportsARegisteredHost) {
    const auto run = RunFolder("TrayHostOnTheBus");
    std::string whyNot;
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> trayHost; // its arguments; none: no tray host
        bool dbusHost;
    };
    const Case cases[] = {
        {"no-watcher", std::nullopt, false},
        {"watcher-without-host", std::vector<std::string>{"--without-host"}, false},
        {"watcher-with-host", std::vector<std::string>{}, true},
    };
    for (const Case& c : cases) {
        auto bus = SessionBus::Start(run / c.name, whyNot);
        if (!bus)
            GTEST_SKIP() << "no session bus for the test: " << whyNot;
        if (c.trayHost) {
            ASSERT_TRUE(bus->StartTrayHost(*c.trayHost, whyNot)) << whyNot;
        }
        EXPECT_EQ(platform::StatusNotifierHostRegistered(bus->Connection()), c.dbusHost) << c.name;
    }
}

class DBusTray : public DBusDesktopTest {
protected:
    // The program with the click actions as laid out: a click shows the list window, a
    // double click opens the service in the browser.
    ChildProcess& StartInTheTray() {
        ChildProcess& program = StartProgram();
        EXPECT_TRUE(WaitUntil([&] { return !Icons().isEmpty(); }, 30s)) << "the icon was not registered";
        return program;
    }
    void Click(int times, int gapMs) { Bus().CallHost("Click", {times, gapMs}); }

    // The balloons that reached the notification server with this text.
    int Balloons(const QString& text) {
        int count = 0;
        for (const QString& balloon : HostList("Notifications"))
            count += balloon.endsWith("\n" + text);
        return count;
    }
    int AllBalloons() { return static_cast<int>(HostList("Notifications").size()); }
    int Polls() {
        int polls = 0;
        for (const auto& served : sandbox_->Service().Served())
            polls += served.method == "GET" && served.path == "/api/v1/user/notification";
        return polls;
    }
    bool Polled() { return Polls() > 0; }
};

TEST_F(DBusTray, TwoActivationsMakeADoubleClickAndOneActivationASingleClick) {
    ChildProcess& program = StartInTheTray();
    // Two activations 80 ms apart, well within the desktop's double-click interval.
    Click(2, 80);
    ASSERT_TRUE(WaitUntil([&] { return !OpenedInBrowser().empty(); }, 10s))
        << "the double-click action did not open the service";
    EXPECT_EQ(OpenedInBrowser(), std::vector<std::string>{sandbox_->BaseAddress()});
    EXPECT_FALSE(WaitForWindow(program.Pid(), kListWindowTitle, 2s))
        << "the single-click action ran for the pair as well";

    Click(1, 0);
    EXPECT_TRUE(WaitForWindow(program.Pid(), kListWindowTitle, 10s))
        << "one activation showed no list window";
    EXPECT_EQ(OpenedInBrowser().size(), 1u);
}

TEST_F(DBusTray, TheMenuWorksThroughDBusAndBalloonsArriveAsNotifications) {
    ChildProcess& program = StartInTheTray();
    EXPECT_EQ(HostList("MenuLabels"),
              (QStringList{"Taskvale-Zaza öffnen", "Einstellungen", "Diagnose speichern…", "Befehle",
                           "Befehle/Jetzt Prüfen", "Befehle/Nachrichten Anzeigen",
                           "Benachrichtigungen pausieren", "Beenden"}));
    QString toolTip;
    const QVariantList tip = Bus().CallHost("ToolTip");
    if (!tip.isEmpty())
        toolTip = tip.first().toString();
    EXPECT_FALSE(toolTip.isEmpty()) << "the icon carries no tooltip for the host";

    ASSERT_TRUE(ChooseMenuItem("Einstellungen"));
    EXPECT_TRUE(WaitForWindow(program.Pid(), kSettingsPageTitle))
        << "\"Einstellungen\" showed no settings page";

    ASSERT_TRUE(ChooseMenuItem("Befehle/Jetzt Prüfen"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const QString& balloon : HostList("Notifications"))
                if (balloon.endsWith("\nNeue Nachrichten: 4"))
                    return true;
            return false;
        },
        20s))
        << "no balloon reached the notification server: "
        << HostList("Notifications").join(" | ").toStdString();
    for (const QString& call : HostList("NotifyCalls"))
        EXPECT_TRUE(call.endsWith("\t")) << "no actions for a server without them: " << call.toStdString();

    ASSERT_TRUE(ChooseMenuItem("Befehle/Nachrichten Anzeigen"));
    EXPECT_TRUE(WaitForWindow(program.Pid(), kListWindowTitle)) << "\"Nachrichten Anzeigen\" showed no list";

    ASSERT_TRUE(ChooseMenuItem("Beenden"));
    const auto status = program.WaitForExit(20s);
    ASSERT_TRUE(status) << "\"Beenden\" did not end the program";
    EXPECT_EQ(*status, 0);
}

// The balloons come one by one, 3 s apart, while the menu and the windows answer at once, and
// "Beenden" ends the program in the middle of them.
TEST_F(DBusTray, TheMenuAnswersWhileBalloonsComeOneByOne) {
    storedValues_ = R"("Tray_ShowEvery": {"type": "REG_DWORD", "data": 1})";
    ChildProcess& program = StartInTheTray();
    // The first poll comes 10 s after start-up.
    ASSERT_TRUE(WaitUntil([&] { return Balloons("Neue Nachrichten: 4") == 1; }, 30s));

    ASSERT_TRUE(ChooseMenuItem("Einstellungen"));
    ASSERT_TRUE(WaitForWindow(program.Pid(), kSettingsPageTitle))
        << "\"Einstellungen\" showed no settings page";
    EXPECT_LT(AllBalloons(), 5) << "the page came only after the four messages";
    ASSERT_TRUE(ChooseMenuItem("Beenden"));
    const auto status = program.WaitForExit(20s);
    ASSERT_TRUE(status) << "\"Beenden\" did not end the program during the balloons";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(AllBalloons(), 5) << "the balloons went on after \"Beenden\"";
}

// A server that is asked for quiet (KDE Plasma's "Do not disturb") gets no balloon and the list
// window does not open by itself; when the quiet ends, one summary comes. The user's own pause
// shows in the menu and in the tooltip.
TEST_F(DBusTray, QuietWhileTheServerIsInhibitedThenOneSummary) {
    openListAfterPoll_ = true;
    Bus().CallHost("SetInhibited", {true});
    ChildProcess& program = StartInTheTray();
    ASSERT_TRUE(WaitUntil([&] { return Polled(); }, 30s)) << "no poll reached the sandbox";
    EXPECT_FALSE(WaitForWindow(program.Pid(), kListWindowTitle, 3s)) << "the list window opened by itself";
    EXPECT_EQ(Balloons("Neue Nachrichten: 4"), 0);

    Bus().CallHost("SetInhibited", {false});
    EXPECT_TRUE(WaitUntil([&] { return Balloons("Neue Nachrichten: 4") == 1; }, 20s))
        << "no summary after the quiet: " << HostList("Notifications").join(" | ").toStdString();
    EXPECT_FALSE(WaitForWindow(program.Pid(), kListWindowTitle, 1s));

    ASSERT_TRUE(ChooseMenuItem("Benachrichtigungen pausieren"));
    EXPECT_TRUE(
        WaitUntil([&] { return HostList("MenuLabels").contains("Benachrichtigungen fortsetzen"); }, 10s));
    const auto toolTip = [&] {
        const QVariantList tip = Bus().CallHost("ToolTip");
        return tip.isEmpty() ? QString() : tip.first().toString();
    };
    EXPECT_TRUE(WaitUntil([&] { return toolTip().contains("Benachrichtigungen pausiert bis "); }, 10s))
        << toolTip().toStdString();
}

// A wake from sleep, as logind says it on the system bus (here one of the test's own that the
// program finds through DBUS_SYSTEM_BUS_ADDRESS), brings a poll within the minute, where the
// next scheduled one would come an hour later.
TEST_F(DBusTray, AWakeFromSleepBringsAPollWithinAMinute) {
    std::string whyNot;
    auto system = SessionBus::Start(run_ / "system-bus", whyNot);
    if (!system)
        GTEST_SKIP() << "no bus to stand for the system bus: " << whyNot;
    QDBusConnection logind = system->Connection();
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    storedValues_ = R"("Tray_Interval": {"type": "REG_DWORD", "data": 60})";
    StartProgram({}, {{"DBUS_SYSTEM_BUS_ADDRESS", system->Environment().at("DBUS_SESSION_BUS_ADDRESS")}});
    // With a stored interval the first poll comes 30 s after start-up, the next an hour later.
    ASSERT_TRUE(WaitUntil([&] { return Polls() == 1; }, 60s)) << "the first poll did not come";

    QDBusMessage wake = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                   "org.freedesktop.login1.Manager", "PrepareForSleep");
    wake << false;
    ASSERT_TRUE(logind.send(wake));
    EXPECT_TRUE(WaitUntil([&] { return Polls() == 2; }, 60s)) << "no poll within a minute of the wake";
}

// One Notify as the tray host received it.
struct NotifyCall {
    uint id = 0;
    uint replaces = 0;
    QString summary;
    QString body;
    QStringList actions; // keys and labels
};

class DBusNotifications : public DBusTray {
protected:
    std::vector<std::string> TrayHostArguments() const override { return {"--notification-actions"}; }

    std::vector<NotifyCall> Calls() {
        std::vector<NotifyCall> calls;
        for (const QString& line : HostList("NotifyCalls")) {
            const QStringList fields = line.split('\t');
            if (fields.size() != 5)
                continue;
            calls.push_back({fields[0].toUInt(), fields[1].toUInt(), fields[2], fields[3],
                             fields[4].isEmpty() ? QStringList() : fields[4].split('|')});
        }
        return calls;
    }
    std::vector<NotifyCall> WaitForCalls(std::size_t count) {
        WaitUntil([&] { return Calls().size() >= count; }, 40s);
        return Calls();
    }
    void Invoke(uint id, const QString& key) { Bus().CallHost("Invoke", {id, key}); }
};

const QStringList kClick = {"default", ""};
const QStringList kButtons = {"default", "", "open", "Öffnen", "mark-read", "Als gelesen markieren"};

TEST_F(DBusNotifications, EachReplacesTheOneBeforeAndANotificationsButtonsMarkItReadOrOpenIt) {
    StartProgram({}, {}, true);
    ASSERT_TRUE(WaitUntil([&] { return !Icons().isEmpty(); }, 30s)) << "the icon was not registered";
    const auto unread = sandbox_->Service().Unread();
    ASSERT_EQ(unread.size(), 4u);
    ASSERT_TRUE(ChooseMenuItem("Befehle/Jetzt Prüfen"));
    auto calls = WaitForCalls(5);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].summary, "Taskvale-Zaza");
    EXPECT_EQ(calls[0].body, "Neue Nachrichten: 4");
    EXPECT_EQ(calls[0].replaces, 0u);
    EXPECT_EQ(calls[0].actions, kClick);
    for (std::size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].replaces, calls[i - 1].id) << "each replaces the one before";
        EXPECT_EQ(calls[i].actions, kButtons);
        EXPECT_TRUE(calls[i].body.endsWith(QString::fromStdString(unread[i - 1].message)))
            << calls[i].body.toStdString();
    }

    // "Als gelesen markieren" on the last: the service hears of it, and the list polls again.
    Invoke(calls[4].id, "mark-read");
    ASSERT_TRUE(WaitUntil([&] { return !sandbox_->Service().MarkedRead().empty(); }, 20s))
        << "the notification was not marked read";
    EXPECT_EQ(sandbox_->Service().MarkedRead(), std::vector<std::string>{std::to_string(unread[3].id)});
    calls = WaitForCalls(9);
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[5].body, "Neue Nachrichten: 3");
    for (std::size_t i = 6; i < 9; ++i)
        EXPECT_EQ(calls[i].replaces, calls[i - 1].id) << i;

    // A click on the last one now (the third notification's) opens its link.
    Invoke(calls[8].id, "default");
    ASSERT_TRUE(WaitUntil([&] { return !OpenedInBrowser().empty(); }, 10s)) << "the link was not opened";
    EXPECT_EQ(OpenedInBrowser(), std::vector<std::string>{unread[2].link});
    EXPECT_TRUE(OpenedInBrowser()[0].starts_with(sandbox_->BaseAddress() + "/"));
}

TEST_F(DBusNotifications, AClickOnTheSummaryShowsTheList) {
    ChildProcess& program = StartProgram();
    ASSERT_TRUE(WaitUntil([&] { return !Icons().isEmpty(); }, 30s)) << "the icon was not registered";
    ASSERT_TRUE(ChooseMenuItem("Befehle/Jetzt Prüfen"));
    const auto calls = WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, "Neue Nachrichten: 4");
    EXPECT_FALSE(WaitForWindow(program.Pid(), kListWindowTitle, 1s));
    Invoke(calls[0].id, "default");
    EXPECT_TRUE(WaitForWindow(program.Pid(), kListWindowTitle, 10s)) << "the click showed no list";
    EXPECT_TRUE(OpenedInBrowser().empty());
}

} // namespace
} // namespace desktop
