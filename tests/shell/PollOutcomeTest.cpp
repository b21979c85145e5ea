#include "NotificationFixture.h"

#include "support/SquidProxy.h"

#include <QSystemTrayIcon>
#include <cstdlib>

// What a poll leaves behind when it brings no notification: the list as the service says it
// is, and the tray icon's word on why nothing arrives.
namespace {

using Poll = NotificationFixture;

// The service's word that there is nothing empties the list; a poll that failed says nothing
// about the notifications, so the rows stay.
TEST_F(Poll, AnEmptyListFromTheServiceEmptiesTheWindowAndAFailedPollLeavesIt) {
    struct Outcome {
        const char* name;
        std::string answer; // empty: the service cannot be reached
        std::size_t rows;
    };
    const Outcome outcomes[] = {
        {"key refused", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 2},
        {"service error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", 2},
        {"answer without a list", Answer200("{}"), 2},
        {"list that is no list", Answer200(R"({"data":{}})"), 2},
        {"unreachable", "", 2},
        {"empty list", Answer200(R"({"data":[],"meta":{"total":0}})"), 0},
    };
    auto program = StartRecording();
    Box(*program, "ChkNachrichten")->setChecked(true);
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.name);
        server.Respond(Answer200(List({Note("1", "Erste"), Note("2", "Zweite")})));
        program->Poll().Timer1Timer();
        ASSERT_EQ(Rows(*program).size(), 2u);
        program->NotifyList()->hide();
        balloons.clear();

        if (outcome.answer.empty())
            server.HangUpBeforeHandshake();
        else
            server.Respond(outcome.answer);
        program->Poll().Timer1Timer();

        EXPECT_EQ(Rows(*program).size(), outcome.rows);
        EXPECT_TRUE(balloons.empty());
        EXPECT_FALSE(program->NotifyList()->isVisible()) << "nothing is opened without notifications";
    }
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(desktop.errorReports.empty());
}

// The tooltip tells why nothing arrives, without a box per poll.
TEST_F(Poll, TheTooltipSaysHowTheLastPollWent) {
    struct Outcome {
        const char* name;
        std::string key;
        std::string answer; // empty: the service cannot be reached
        std::string tooltip;
    };
    const std::string prefix = "Taskvale-Zaza \u2013 ";
    const Outcome outcomes[] = {
        {"notifications", kKey, Answer200(List({Note("1", "Erste"), Note("2", "Zweite")})),
         prefix + "2 ungelesen"},
        {"key refused", kKey, "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n",
         prefix + "API-Key abgelehnt (401)"},
        {"nothing new", kKey, Answer200(R"({"data":[]})"), "Taskvale-Zaza"},
        {"unreachable", kKey, "", prefix + "Dienst nicht erreichbar"},
        {"service error", kKey, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n",
         prefix + "Dienst meldet Fehler (503)"},
        {"broken answer", kKey, Answer200(R"({"data":[{"id":)"), prefix + "Antwort des Dienstes unlesbar"},
        {"no key", "abc", Answer200("{}"), prefix + "API-Key fehlt"},
        {"well again", kKey, Answer200(List({Note("1", "Erste")})), "Taskvale-Zaza"},
    };
    auto program = StartRecording();
    EXPECT_EQ(program->Tray().TrayIconHarbolt->toolTip().toStdString(), "Taskvale-Zaza");
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.name);
        program->Session().SetApiKey(outcome.key);
        if (outcome.answer.empty())
            server.HangUpBeforeHandshake();
        else
            server.Respond(outcome.answer);
        program->Poll().Timer1Timer();
        EXPECT_EQ(program->Tray().TrayIconHarbolt->toolTip().toStdString(), outcome.tooltip);
    }
}

// The first save of a usable key ends "API-Key fehlt" at once, not at the next poll.
TEST_F(Poll, SavingAUsableKeyClearsTheMissingKeyFromTheTooltip) {
    auto program = StartRecording();
    const auto save = [&](const std::string& key) {
        program->OpenMenu();
        KeyField(*program)->setText(QString::fromStdString(key));
        On<QPushButton>(*program, "ButtonOK")->click();
        return program->Tray().TrayIconHarbolt->toolTip().toStdString();
    };
    EXPECT_EQ(save("abc"), "Taskvale-Zaza");
    program->Poll().Timer1Timer();
    EXPECT_EQ(program->Tray().TrayIconHarbolt->toolTip().toStdString(), "Taskvale-Zaza \u2013 API-Key fehlt");
    EXPECT_EQ(save("abcde"), "Taskvale-Zaza \u2013 API-Key fehlt") << "still no usable key";
    EXPECT_EQ(save(kKey), "Taskvale-Zaza");
    EXPECT_TRUE(server.Requests().empty()) << "no poll in between";
}

// Behind a company's proxy that wants a login the user has not given, the tooltip says so in
// words an IT department can act on.
TEST_F(Poll, TheTooltipSaysWhenTheProxyWantsALogin) {
    SquidProxy proxy(server.Port(), SquidProxy::Login::Basic, {{"eva", "geheim"}});
    setenv("https_proxy", proxy.Address().c_str(), 1);
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    unsetenv("https_proxy");
    EXPECT_EQ(program->Tray().TrayIconHarbolt->toolTip().toStdString(),
              "Taskvale-Zaza \u2013 Proxy verlangt Anmeldung");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(desktop.messages.empty());
}

// A key the user just saved and the service refuses is said once in a balloon; polls after that
// only show it in the tooltip.
TEST_F(Poll, ASavedKeyThatTheServiceRefusesIsSaidOnceInABalloon) {
    const std::string refused = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";
    auto program = StartRecording();
    const auto saveKey = [&](const std::string& key) {
        program->OpenMenu();
        KeyField(*program)->setText(QString::fromStdString(key));
        On<QPushButton>(*program, "ButtonOK")->click();
    };
    const auto refusals = [&] {
        std::size_t count = 0;
        for (const auto& text : BalloonTexts())
            count += text.find("lehnt den gespeicherten API-Key ab (401)") != std::string::npos;
        return count;
    };

    server.Respond(refused);
    program->Poll().Timer1Timer();
    EXPECT_EQ(refusals(), 0u) << "a key that was not just saved is only shown in the tooltip";

    saveKey("a-wrong-key-0815");
    server.Respond(refused);
    program->Poll().Timer1Timer();
    server.Respond(refused);
    program->Poll().Timer1Timer();
    EXPECT_EQ(refusals(), 1u);

    saveKey("a-wrong-key-0815");
    server.Respond(refused);
    program->Poll().Timer1Timer();
    EXPECT_EQ(refusals(), 1u) << "once per key";

    saveKey("another-wrong-key");
    server.Respond(refused);
    program->Poll().Timer1Timer();
    EXPECT_EQ(refusals(), 2u);

    saveKey("the-right-key-4711");
    server.Respond(Answer200(List({Note("1", "Erste")})));
    program->Poll().Timer1Timer();
    EXPECT_EQ(refusals(), 2u);
    EXPECT_TRUE(desktop.messages.empty()) << "no box for a refused key";
}

} // namespace
