#include "NotificationFixture.h"

#include "forms/ProxySignInDialog.h"
#include "forms/XMLUploader.h"
#include "support/SquidProxy.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>

// The prompt for a proxy's user name and password behind a real squid that wants Basic: when it
// shows (what the user started, never the timer), what it says, "Speichern", and credentials
// that the proxy refuses.
namespace {

const std::string kUser = "eva";
// The escaped bytes are one non-ASCII letter in UTF-8, so a sign-in succeeds only if the
// password's encoding survives the way from the edit field to the proxy.
const std::string kPassword = "Gehe1m-\xC3\xB6";

// Answers the prompts that show, as the user would, in the order given; a prompt beyond them
// is cancelled and counted.
class PromptAnswers {
public:
    struct Answer {
        std::string user; // empty: the user name as the prompt offers it
        std::string password;
        bool remember = false;
    };
    struct Shown {
        std::string proxy;
        std::string reason;
        std::string readable; // the line that Basic sends the password readably, when shown
        std::string user;     // as the prompt offers it
        std::string focus;    // the control with the keyboard
    };

    PromptAnswers() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<ProxySignInDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            const auto visibleText = [&](const char* name) {
                QLabel* label = Find<QLabel>(*dialog, name);
                return label->isVisible() ? label->text().toStdString() : std::string();
            };
            shown.push_back(
                {Find<QLabel>(*dialog, "LabelProxy")->text().toStdString(), visibleText("LabelReason"),
                 visibleText("LabelReadable"), Find<QLineEdit>(*dialog, "EditUser")->text().toStdString(),
                 dialog->focusWidget() ? dialog->focusWidget()->objectName().toStdString() : std::string()});
            if (answers.empty()) {
                Find<QPushButton>(*dialog, "ButtonCancel")->click();
                return;
            }
            const Answer answer = answers.front();
            answers.pop_front();
            if (!answer.user.empty())
                Find<QLineEdit>(*dialog, "EditUser")->setText(QString::fromStdString(answer.user));
            Find<QLineEdit>(*dialog, "EditPassword")->setText(QString::fromStdString(answer.password));
            Find<QCheckBox>(*dialog, "CheckRemember")->setChecked(answer.remember);
            Find<QPushButton>(*dialog, "ButtonOK")->click();
        });
        timer_.start();
    }

    std::deque<Answer> answers;
    std::vector<Shown> shown;

private:
    QTimer timer_;
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ProxyPrompt : public NotificationFixture {
protected:
    void SetUp() override {
        NotificationFixture::SetUp();
        proxy = std::make_unique<SquidProxy>(server.Port(), SquidProxy::Login::Basic,
                                             std::vector<SquidProxy::User>{{kUser, kPassword}});
        setenv("https_proxy", proxy->Address().c_str(), 1);
        hostPort = "127.0.0.1:" + std::to_string(proxy->Port());
        server.RespondWith([](const std::string&) { return Answer200(List({Note("1", "Erste")})); });
    }

    std::string Tooltip(TrayProgram& program) {
        return program.Tray().TrayIconHarbolt->toolTip().toStdString();
    }

    std::string Asks() const { return "Der Proxy " + hostPort + " verlangt eine Anmeldung (Basic)."; }
    static std::string Readable() {
        return "Achtung: Mit Basic über http:// geht das Kennwort lesbar zum Proxy.";
    }

    // Built in SetUp, because it needs the port of the running server.
    std::unique_ptr<SquidProxy> proxy;
    std::string hostPort;
    PromptAnswers prompts;
};

TEST_F(ProxyPrompt, JetztPruefenAsksAtOnceAndSpeichernKeepsTheCredentialsForTheNextStart) {
    auto program = StartRecording();
    prompts.answers.push_back({kUser, kPassword, true});
    program->Tray().MenuItem3->trigger(); // "Jetzt Prüfen"

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].proxy, Asks());
    EXPECT_EQ(prompts.shown[0].reason, "");
    EXPECT_EQ(prompts.shown[0].readable, Readable());
    EXPECT_EQ(prompts.shown[0].focus, "EditUser");
    EXPECT_EQ(Rows(*program).size(), 1u);
    EXPECT_EQ(Tooltip(*program), "Taskvale-Zaza \u2013 1 ungelesen");
    // Kept protected, as the API key is: the store's file never holds the password.
    const auto kept = vault->Read(hostPort);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->user, kUser);
    EXPECT_EQ(ReadFile(home / "config" / "Brevant" / "Taskvale.json").find("Gehe1m"), std::string::npos);

    // The next start signs in by itself, also on the timer's poll.
    program.reset();
    program = StartRecording();
    program->Poll().Timer1Timer();
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(Rows(*program).size(), 1u);
    EXPECT_EQ(Tooltip(*program), "Taskvale-Zaza \u2013 1 ungelesen");
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ProxyPrompt, CredentialsThatTheProxyRefusesAreForgottenAndThePromptSaysWhy) {
    // Remembered from a prompt that said Basic sends them readably to this proxy.
    vault->Write(hostPort, {kUser, "was-wrong", "http://" + hostPort});
    auto program = StartRecording();
    prompts.answers.push_back({kUser, kPassword, false});
    program->Tray().MenuItem3->trigger();

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].reason,
              "Der Proxy hat den Benutzernamen oder das Kennwort abgelehnt. Bitte erneut eingeben.");
    EXPECT_EQ(Rows(*program).size(), 1u);
    // Refused, so forgotten; typed without "Speichern", so not kept.
    EXPECT_FALSE(vault->Read(hostPort));

    // A cancelled prompt leaves the poll as it was, with the tooltip saying why.
    program.reset();
    program = StartRecording();
    program->Tray().MenuItem3->trigger();
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(Tooltip(*program), "Taskvale-Zaza \u2013 Proxy verlangt Anmeldung");
}

TEST_F(ProxyPrompt, ARefusedPasswordKeepsTheUserNameWithTheKeyboardInThePasswordField) {
    auto program = StartRecording();
    prompts.answers.push_back({kUser, "falsch", false});
    prompts.answers.push_back({"", kPassword, false});
    program->Tray().MenuItem3->trigger();

    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].user, "");
    EXPECT_EQ(prompts.shown[1].reason,
              "Der Proxy hat den Benutzernamen oder das Kennwort abgelehnt. Bitte erneut eingeben.");
    EXPECT_EQ(prompts.shown[1].user, kUser);
    EXPECT_EQ(prompts.shown[1].focus, "EditPassword");
    EXPECT_EQ(Rows(*program).size(), 1u);
}

// Remembered for a Windows sign-in (a proxy that asked for Negotiate): a proxy at that address that
// asks for Basic never gets them silently. The timer's poll says so in a balloon; what the user
// starts asks, saying that Basic sends the password readably.
TEST_F(ProxyPrompt, CredentialsRememberedForAWindowsSignInAreNeverSentAsBasicWithoutAsking) {
    vault->Write(hostPort, {kUser, kPassword, ""});
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(Rows(*program).empty());
    EXPECT_EQ(Tooltip(*program), "Taskvale-Zaza \u2013 Proxy verlangt Anmeldung");
    ASSERT_EQ(balloons.size(), 1u);

    prompts.answers.push_back({"", kPassword, false});
    program->Tray().MenuItem3->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].readable, Readable());
    EXPECT_EQ(prompts.shown[0].user, kUser);
    EXPECT_EQ(prompts.shown[0].focus, "EditPassword");
    EXPECT_EQ(Rows(*program).size(), 1u);
    // Before the prompt was answered, the proxy saw no user name.
    const std::string log = proxy->AwaitLogged("TCP_TUNNEL/200");
    EXPECT_EQ(Count(log, " " + kUser + " "), 1u) << log;
}

TEST_F(ProxyPrompt, TheTimersPollOpensNoWindowButOneBalloonPerProxyThatAClickAnswers) {
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    program->Poll().Timer1Timer();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Tooltip(*program), "Taskvale-Zaza \u2013 Proxy verlangt Anmeldung");
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].balloon.text,
              "Der Proxy " + hostPort + " verlangt eine Anmeldung. Zum Anmelden hier klicken.");

    prompts.answers.push_back({kUser, kPassword, false});
    emit program->Tray().TrayIconHarbolt->messageClicked();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].proxy, Asks());
    EXPECT_EQ(Rows(*program).size(), 1u);
    EXPECT_EQ(Tooltip(*program), "Taskvale-Zaza \u2013 1 ungelesen");
}

TEST_F(ProxyPrompt, AnImportRunAsksForTheSignInBeforeItListsTheCompanies) {
    server.RespondWith([](const std::string&) {
        return Answer200(R"({"data":[{"id":12,"name":"Brevant GmbH"},{"id":13,"name":"Zwei"}]})");
    });
    const std::string importFile = (home / "Projekt.velta").string();
    WriteFile(importFile, "<projekt/>");
    arguments = {"taskvale-zaza", "-tevraxml", importFile};
    prompts.answers.push_back({kUser, kPassword, false});
    // The prompt opens during start-up itself, so the answer had to be queued before this line.
    auto program = Start();

    ASSERT_EQ(prompts.shown.size(), 1u);
    ASSERT_TRUE(program->FormXMLUpload());
    EXPECT_TRUE(program->FormXMLUpload()->ButtonOK->isEnabled());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(desktop.messages.empty()) << desktop.messages.front();
    // The attempt that the proxy turned away never reached the service; only the signed-in one
    // counts.
    ASSERT_EQ(server.Requests().size(), 1u);
}

} // namespace
