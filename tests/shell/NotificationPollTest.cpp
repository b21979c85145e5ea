#include "NotificationFixture.h"

#include <QCheckBox>
#include <QTableView>
#include <limits>

namespace {

using Poll = NotificationFixture;
using Row = std::vector<std::string>;

TEST_F(Poll, AnnouncesAllInOneBalloonAndListsThemInTheServicesOrder) {
    server.Respond(Answer200(List({Note("3", "<b>Anna</b> hat kommentiert", R"({"name":"Anna"})"),
                                   Note("1", "Erste"), Note(R"("a-7")", "Dritte")})));
    auto program = StartRecording();
    program->Poll().IntervalMinutes = 5;
    program->Poll().Timer1Timer();

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(server.Requests()[0].starts_with(
        "GET /api/v1/user/notification?api_token=" + std::string(kKey) + " HTTP/1.1\r\n"));
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].balloon.text, "Neue Nachrichten: 3");
    EXPECT_EQ(balloons[0].balloon.title, "Taskvale-Zaza");
    EXPECT_EQ(balloons[0].balloon.icon, QSystemTrayIcon::Information);
    EXPECT_EQ(balloons[0].balloon.timeoutMs, 3000);
    const std::string link = "https://harbolt.example/t/1";
    EXPECT_EQ(Rows(*program), (std::vector<Row>{{"2024-03-01T10:15", "Anna Anna hat kommentiert", link, "3"},
                                                {"2024-03-01T10:15", "Erste", link, "1"},
                                                {"2024-03-01T10:15", "Dritte", link, "a-7"}}));
    EXPECT_TRUE(desktop.pauses.empty());
    EXPECT_TRUE(desktop.errorReports.empty());
    EXPECT_FALSE(program->NotifyList()->isVisible());
    EXPECT_EQ(program->Poll().Timer1->Interval(), 300000);
}

// The summary first, then each message 3 s after the one before, paced by the message timer
// rather than by pauses of the GUI thread.
TEST_F(Poll, EveryMessageGetsItsOwnBalloonAfterThreeSeconds) {
    server.Respond(Answer200(List({Note("1", "Erste", R"({"name":"<b>Anna</b>"})"), Note("2", "Zweite")})));
    auto program = StartRecording();
    program->Poll().ShowEveryMessage = true;
    program->Poll().Timer1Timer();

    platform::Timer& spacing = *program->Poll().Announcer().MessageTimer;
    EXPECT_TRUE(desktop.pauses.empty()) << "nothing waits on the GUI thread";
    EXPECT_EQ(BalloonTexts(), std::vector<std::string>{"Neue Nachrichten: 2"});
    EXPECT_EQ(Rows(*program).size(), 2u) << "the list is filled before the messages come";
    EXPECT_EQ(spacing.Interval(), 3000);
    for (int message = 0; message < 2; ++message) {
        EXPECT_TRUE(spacing.Counting());
        TickIfCounting(spacing);
    }
    EXPECT_FALSE(spacing.Counting());
    EXPECT_EQ(BalloonTexts(), (std::vector<std::string>{"Neue Nachrichten: 2", "Anna Erste", "Zweite"}));
    EXPECT_EQ(balloons[1].balloon.subject, BalloonSubject::Message);
    EXPECT_EQ(balloons[1].balloon.notificationId, "1");
    EXPECT_EQ(balloons[1].balloon.link, "https://harbolt.example/t/1");
    EXPECT_EQ(balloons[0].balloon.subject, BalloonSubject::Summary);
}

TEST_F(Poll, SenderNameOnlyFromAUserObjectWithAName) {
    server.Respond(Answer200(List({
        Note("1", "benannt", R"({"name":"<b>Anna</b>"})"),
        Note("2", "ohne Benutzer"),
        Note("3", "Benutzer null", "null"),
        Note("4", "Benutzer Text", R"("Anna")"),
        Note("5", "Benutzer Liste", R"([{"name":"Anna"}])"),
        Note("6", "Benutzer ohne Namen", R"({"id":4})"),
        Note("7", "leerer Name", R"({"name":""})"),
        Note("8", "Zahl als Name", R"({"name":42})"),
    })));
    auto program = StartRecording();
    program->Poll().Timer1Timer();

    std::vector<std::string> texts;
    for (const auto& row : Rows(*program))
        texts.push_back(row[NotifyGridRows::kNachricht]);
    EXPECT_EQ(texts, (std::vector<std::string>{"Anna benannt", "ohne Benutzer", "Benutzer null",
                                               "Benutzer Text", "Benutzer Liste", "Benutzer ohne Namen",
                                               " leerer Name", "42 Zahl als Name"}));
    EXPECT_TRUE(desktop.errorReports.empty());
}

TEST_F(Poll, TwoPollsDoNotDoubleTheRows) {
    const std::string two = Answer200(List({Note("1", "Erste"), Note("2", "Zweite")}));
    server.Respond(two);
    server.Respond(two);
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    program->Poll().Timer1Timer();
    EXPECT_EQ(Rows(*program).size(), 2u);
    EXPECT_EQ(balloons.size(), 2u) << "every poll announces again";
}

TEST_F(Poll, KeyMustBeLongerThanFiveCharacters) {
    struct KeyCase {
        std::string key;
        bool requested;
    };
    for (const KeyCase& c : {KeyCase{"abcde", false}, KeyCase{"", false}, KeyCase{"abcdef", true}}) {
        server.Respond(Answer200(List({Note("1", "Erste")})));
        auto program = StartRecording();
        desktop.messages.clear();
        const std::size_t before = server.Requests().size();
        program->Session().SetApiKey(c.key);
        program->Poll().IntervalMinutes = 2;
        program->Poll().Timer1Timer();

        EXPECT_EQ(server.Requests().size() - before, c.requested ? 1u : 0u) << c.key;
        EXPECT_EQ(desktop.messages, c.requested ? std::vector<std::string>{}
                                                : std::vector<std::string>{"Bitte den API Key Eingeben"});
        EXPECT_EQ(program->NotifyList()->isVisible(), !c.requested) << "the list window follows the message";
        if (!c.requested) {
            EXPECT_EQ(program->NotifyList()->windowTitle().toStdString(),
                      "Harbolt Nachrichten " TASKVALE_VERSION_TEXT);
        }
        EXPECT_EQ(program->Poll().Timer1->Interval(), 120000) << "re-armed in both cases";
        if (c.requested) {
            ASSERT_FALSE(server.Requests().empty());
            EXPECT_NE(server.Requests().back().find("api_token=abcdef "), std::string::npos);
        }
    }
}

TEST_F(Poll, CheckedNachrichtenOpensTheWindowWithATaskbarButtonAndItsCaptionAsItWas) {
    server.Respond(Answer200(List({Note("1", "Erste")})));
    auto program = StartRecording();
    Box(*program, "ChkNachrichten")->setChecked(true);
    program->Poll().Timer1Timer();

    EXPECT_TRUE(program->NotifyList()->isVisible());
    EXPECT_EQ(program->NotifyList()->parentWidget(), nullptr) << "an owned window has no taskbar button";
    EXPECT_EQ(program->NotifyList()->windowTitle().toStdString(), "Harbolt Nachrichten");
    EXPECT_EQ(Rows(*program).size(), 1u);
}

struct BrokenCase {
    const char* name;
    std::string body;
    std::size_t rowsLeft;
};

void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenAnswers : public NotificationFixture, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenAnswers, ReportTheErrorKeepTheIntervalAndGoOn) {
    server.Respond(Answer200(List({Note("1", "alt"), Note("2", "alt"), Note("3", "alt")})));
    server.Respond(Answer200(GetParam().body));
    server.Respond(Answer200(List({Note("1", "wieder da")})));
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    ASSERT_EQ(Rows(*program).size(), 3u);
    const int interval = program->Poll().Timer1->Interval();
    program->Poll().IntervalMinutes = 9;

    program->Poll().Timer1Timer();
    EXPECT_EQ(desktop.errorReports.size(), 1u);
    EXPECT_EQ(desktop.terminations, 0);
    EXPECT_EQ(program->Poll().Timer1->Interval(), interval) << "the failed tick does not re-arm the timer";
    EXPECT_EQ(Rows(*program).size(), GetParam().rowsLeft);

    program->Poll().Timer1Timer();
    EXPECT_EQ(Rows(*program).size(), 1u) << "the next poll works";
    EXPECT_EQ(program->Poll().Timer1->Interval(), 540000);
}

INSTANTIATE_TEST_SUITE_P(
    , BrokenAnswers,
    testing::Values(
        BrokenCase{"NotJson", R"({"data":[{"id":1,)", 3},
        BrokenCase{"WithoutLink",
                   List({Note("1", "gut"), R"({"id":2,"updated_at":"x","data":{"message":"m"}})"}), 1},
        BrokenCase{"WithoutData", List({R"({"id":2,"updated_at":"x"})"}), 0},
        BrokenCase{"IdNull", List({R"({"id":null,"updated_at":"x","data":{"message":"m","link":"l"}})"}), 0},
        BrokenCase{"MessageObject", List({R"({"id":1,"updated_at":"x","data":{"message":{},"link":"l"}})"}),
                   0},
        BrokenCase{"NameNull", List({Note("1", "m", R"({"name":null})")}), 0},
        BrokenCase{"NotificationNotAnObject", R"({"data":[7]})", 0}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(Poll, BalloonTextIsCutToTheNotificationAreasLimitAndTheRowKeepsItAll) {
    const std::string longMessage =
        std::string(254, 'a') + "\xF0\x9F\x98\x80" + std::string(40, 'b'); // U+1F600
    server.Respond(Answer200(List({Note("1", longMessage)})));
    auto program = StartRecording();
    program->Poll().ShowEveryMessage = true;
    program->Poll().BalloonTitle = std::string(70, 't');
    program->Poll().Timer1Timer();
    TickIfCounting(*program->Poll().Announcer().MessageTimer);

    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].balloon.text, std::string(254, 'a')) << "the surrogate pair is not split";
    EXPECT_EQ(balloons[1].balloon.title, std::string(63, 't'));
    EXPECT_EQ(Rows(*program)[0][NotifyGridRows::kNachricht], longMessage);
}

TEST(BalloonCut, CountsUtf16CodeUnits) {
    struct CutCase {
        std::string text;
        qsizetype units;
        std::string cut;
    };
    const std::string smile = "\xF0\x9F\x98\x80"; // two code units
    const CutCase cases[] = {
        {std::string(255, 'x'), 255, std::string(255, 'x')},
        {std::string(256, 'x'), 255, std::string(255, 'x')},
        {"", 255, ""},
        {std::string(100, 'x') + "\xC3\xA4", 101, std::string(100, 'x') + "\xC3\xA4"}, // ä is one unit
        {"ab" + smile, 3, "ab"},
        {"ab" + smile, 4, "ab" + smile},
        {"a" + smile + "b", 3, "a" + smile},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(CutToUtf16Units(c.text, c.units), c.cut) << c.text;
}

TEST_F(Poll, StoredIntervalOfAnySizeReArmsWithoutOverflow) {
    struct IntervalCase {
        std::int32_t minutes;
        int milliseconds;
    };
    const int longest = std::numeric_limits<int>::max();
    const IntervalCase cases[] = {{0, 0},           {1, 60000},
                                  {60, 3600000},    {35791, 2147460000},
                                  {35792, longest}, {std::numeric_limits<std::int32_t>::max(), longest},
                                  {-3, 0},          {std::numeric_limits<std::int32_t>::min(), 0}};
    auto program = StartRecording();
    program->Session().SetApiKey("");
    for (const IntervalCase& c : cases) {
        program->Poll().IntervalMinutes = c.minutes;
        program->Poll().Timer1Timer();
        EXPECT_EQ(program->Poll().Timer1->Interval(), c.milliseconds) << c.minutes;
    }
    EXPECT_FALSE(program->Poll().Timer1->Counting()) << "interval 0 stops automatic polling";
}

TEST_F(Poll, MarkReadSendsTheCurrentRowsIdAndReportsAFailure) {
    server.Respond(Answer200(List({Note("41", "eins"), Note(R"("7 b")", "zwei")})));
    server.Respond("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    server.Respond("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    program->MenuItem1Click();

    ListButton(*program, "BtnRead")->click();
    auto* grid = Find<QTableView>(*program->NotifyList(), "NotifyGrid");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    ListButton(*program, "BtnRead")->click();
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_TRUE(server.Requests()[1].starts_with(
        "POST /api/v1/user/notification/41/read?api_token=" + std::string(kKey) + " HTTP/1.1\r\n"));
    EXPECT_TRUE(server.Requests()[2].starts_with("POST /api/v1/user/notification/7%20b/read?api_token="));
    EXPECT_TRUE(desktop.messages.empty()) << "a status such as 500 is not reported";
    EXPECT_EQ(Rows(*program).size(), 2u) << "rows stay until the next poll";

    server.HangUpBeforeHandshake();
    ListButton(*program, "BtnRead")->click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(
        desktop.messages[0].starts_with("File handling error occurred at ASNAR. Details: ESocketError/"))
        << desktop.messages[0];
}

TEST_F(Poll, MarkReadNeedsAKeyOfAtLeastFiveCharacters) {
    server.Respond(Answer200(List({Note("41", "eins")})));
    server.RespondWith(
        [](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); });
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    program->Session().SetApiKey("abcd");
    ListButton(*program, "BtnRead")->click();
    EXPECT_EQ(server.Requests().size(), 1u);
    program->Session().SetApiKey("abcde");
    ListButton(*program, "BtnRead")->click();
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_NE(server.Requests()[1].find("api_token=abcde "), std::string::npos);
}

// The list window asks for the key when it sends, so a saved key reaches an open list at once.
TEST_F(Poll, AnOpenListMarksReadWithTheKeyJustSaved) {
    server.Respond(Answer200(List({Note("41", "eins")})));
    server.RespondWith(
        [](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); });
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    program->MenuItem1Click();
    ASSERT_TRUE(program->NotifyList()->isVisible());

    program->OpenMenu();
    KeyField(*program)->setText("the-new-key-4711");
    On<QPushButton>(*program, "ButtonOK")->click();
    ListButton(*program, "BtnRead")->click();

    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_TRUE(server.Requests()[1].starts_with(
        "POST /api/v1/user/notification/41/read?api_token=the-new-key-4711 HTTP/1.1\r\n"))
        << server.Requests()[1];
}

} // namespace
