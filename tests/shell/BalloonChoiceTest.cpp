// What a click on a balloon, or a notification's button, leads to: the list for the summary, the
// link for a notification, marking it read on the service; through the tray icon's own balloons
// and through the desktop's notification server.
#include "NotificationFixture.h"

#include "platform/DesktopNotifications.h"

#include <QSystemTrayIcon>

namespace {

// The desktop's notification server at the platform's edge: it takes what the program sends,
// and the test chooses as a user would.
class RecordingNotifications : public platform::DesktopNotifications {
public:
    bool Ready() const override { return ready; }
    bool OffersActions() const override { return true; }
    void Show(const platform::DesktopNotice& notice) override {
        if (refuse) {
            ready = false;
            OnNotShown(notice);
            return;
        }
        shown.push_back(notice);
    }
    void Choose(std::size_t notice, const std::string& key) { OnAction(shown.at(notice).tag, key); }

    bool ready = true;
    bool refuse = false;
    std::vector<platform::DesktopNotice> shown;
};

using Actions = std::vector<std::pair<std::string, std::string>>;

class BalloonChoice : public NotificationFixture {
protected:
    std::unique_ptr<TrayProgram> StartShowingBalloons(platform::DesktopNotifications* server) {
        ShellServices services = Services();
        services.notifications = server;
        auto program = Start(std::move(services));
        program->Poll().ShowEveryMessage = true;
        return program;
    }

    // A poll that brings two notifications: the summary and each notification's balloon.
    void PollTwo(TrayProgram& program) {
        server.Respond(Answer200(List({Note("41", "Erste", "", "https://harbolt.example/t/41"),
                                       Note("42", "Zweite", "", "https://harbolt.example/t/42")})));
        program.Poll().Timer1Timer();
        ShowTheBalloonsToTheEnd(program);
        program.NotifyList()->hide();
        desktop.openedUrls.clear();
    }

    static void ClickTheIconsBalloon(TrayProgram& program) {
        emit program.Tray().TrayIconHarbolt->messageClicked();
    }
};

TEST_F(BalloonChoice, AClickOnTheTrayIconsBalloonLeadsToWhatItAnnounced) {
    struct ClickCase {
        const char* name;
        BalloonSubject subject;
        std::string link;
        std::string ran;
    };
    const ClickCase cases[] = {
        {"summary", BalloonSubject::Summary, "", "list"},
        {"notification", BalloonSubject::Message, "https://harbolt.example/t/7",
         "web(https://harbolt.example/t/7)"},
        {"notification linking to a file", BalloonSubject::Message, "file:///etc/passwd", ""},
        {"a word of the program's own", BalloonSubject::Other, "", ""},
    };
    auto program = StartShowingBalloons(nullptr);
    PollTwo(*program);
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Balloon balloon{"Taskvale-Zaza", "Text", QSystemTrayIcon::Information, 3000, c.subject, c.link, "7"};
        program->Tray().ShowBalloon(balloon);
        ClickTheIconsBalloon(*program);
        EXPECT_EQ(TakeWhatRan(*program), c.ran);
    }
    // The last balloon a poll showed is its last notification's.
    PollTwo(*program);
    ClickTheIconsBalloon(*program);
    EXPECT_EQ(TakeWhatRan(*program), "web(https://harbolt.example/t/42)");
    EXPECT_EQ(server.Requests().size(), 2u) << "a click marks nothing read";
}

TEST_F(BalloonChoice, TheNotificationServerGetsTheBalloonsWithButtonsForANotification) {
    RecordingNotifications notifications;
    auto program = StartShowingBalloons(&notifications);
    PollTwo(*program);
    ASSERT_EQ(notifications.shown.size(), 3u);
    const Actions click = {{"default", ""}};
    const Actions buttons = {{"default", ""}, {"open", "Öffnen"}, {"mark-read", "Als gelesen markieren"}};
    EXPECT_EQ(notifications.shown[0].body, "Neue Nachrichten: 2");
    EXPECT_EQ(notifications.shown[0].actions, click);
    EXPECT_EQ(notifications.shown[1].body, "Erste");
    EXPECT_EQ(notifications.shown[1].actions, buttons);
    EXPECT_EQ(notifications.shown[2].actions, buttons);
    EXPECT_EQ(notifications.shown[2].title, "Taskvale-Zaza");
    EXPECT_EQ(notifications.shown[2].appName, "Taskvale-Zaza");
    EXPECT_EQ(notifications.shown[2].desktopEntry, "taskvale-zaza");

    notifications.Choose(0, "default");
    EXPECT_EQ(TakeWhatRan(*program), "list");
    notifications.Choose(1, "default");
    EXPECT_EQ(TakeWhatRan(*program), "web(https://harbolt.example/t/41)");
    notifications.Choose(2, "open");
    EXPECT_EQ(TakeWhatRan(*program), "web(https://harbolt.example/t/42)");
    // Qt reports the clicks on every program's notifications as the icon's own.
    ClickTheIconsBalloon(*program);
    EXPECT_EQ(TakeWhatRan(*program), "");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(BalloonChoice, MarkingReadFromANotificationDoesWhatTheListsButtonDoesAndTheListFollows) {
    RecordingNotifications notifications;
    auto program = StartShowingBalloons(&notifications);
    PollTwo(*program);
    server.Respond("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    server.Respond(Answer200(List({Note("41", "Erste")})));
    notifications.Choose(2, "mark-read");
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_TRUE(server.Requests()[1].starts_with(
        "POST /api/v1/user/notification/42/read?api_token=" + std::string(kKey) + " HTTP/1.1\r\n"))
        << server.Requests()[1];
    EXPECT_TRUE(server.Requests()[2].starts_with("GET /api/v1/user/notification?")) << "the list polls again";
    EXPECT_EQ(Rows(*program).size(), 1u);
    EXPECT_EQ(program->Tray().Status().count, 1u);
    EXPECT_TRUE(desktop.messages.empty());

    // A failure is reported as the list's button reports it.
    server.HangUpBeforeHandshake();
    notifications.Choose(1, "mark-read");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(
        desktop.messages[0].starts_with("File handling error occurred at ASNAR. Details: ESocketError/"))
        << desktop.messages[0];
}

TEST_F(BalloonChoice, ABalloonTheServerDoesNotTakeShowsOnTheTrayIcon) {
    RecordingNotifications notifications;
    auto program = StartShowingBalloons(&notifications);
    notifications.refuse = true;
    PollTwo(*program);
    EXPECT_TRUE(notifications.shown.empty());
    ClickTheIconsBalloon(*program);
    EXPECT_EQ(TakeWhatRan(*program), "web(https://harbolt.example/t/42)");
}

} // namespace
