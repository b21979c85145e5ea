// The program on a desktop whose notification area speaks D-Bus (StatusNotifierItem): its
// icon registered with the watcher, clicks as the host's Activate calls, its menu through
// com.canonical.dbusmenu and its balloons as org.freedesktop.Notifications.
#include "DBusDesktopTest.h"
#include "WindowTitles.h"

#include "platform/posix/StatusNotifierWatcher.h"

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
                           "Befehle/Jetzt Prüfen", "Befehle/Nachrichten Anzeigen", "Beenden"}));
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

    ASSERT_TRUE(ChooseMenuItem("Befehle/Nachrichten Anzeigen"));
    EXPECT_TRUE(WaitForWindow(program.Pid(), kListWindowTitle)) << "\"Nachrichten Anzeigen\" showed no list";

    ASSERT_TRUE(ChooseMenuItem("Beenden"));
    const auto status = program.WaitForExit(20s);
    ASSERT_TRUE(status) << "\"Beenden\" did not end the program";
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace desktop
