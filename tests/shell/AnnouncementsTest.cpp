// What the balloons announce: with "Nur neue Nachrichten melden" only what is new, across a
// restart; one balloon per message paced by a timer while the program answers; nothing while
// the desktop asks for quiet or the user paused them, and one summary afterwards.
#include "NotificationFixture.h"

#include "settings/SettingsTable.h"
#include "shell/AnnouncedIds.h"

#include <QAction>
#include <fstream>
#include <sstream>

namespace {

using Announcing = NotificationFixture;

std::string Notes(const std::vector<int>& ids) {
    std::vector<std::string> notes;
    for (int id : ids)
        notes.push_back(Note(std::to_string(id), "Nachricht " + std::to_string(id)));
    return Answer200(List(notes));
}

std::string StoreText(const TempFolder& home) {
    std::ifstream in(home / "config/Brevant/Taskvale.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(Announcing, OnlyNewCountsWhatNoBalloonAnnouncedForTheKeyAlsoAfterARestart) {
    SettingsKey()->WriteBool("Tray_OnlyNew", true);
    const std::string secretId = R"("id-4711-streng-geheim")";
    {
        auto program = StartRecording();
        ASSERT_TRUE(program->Poll().Announcer().OnlyNew);
        ASSERT_TRUE(Box(*program, "ChkNurNeue")->isChecked());
        server.Respond(Answer200(List({Note("1", "Erste"), Note(secretId, "Zweite")})));
        program->Poll().Timer1Timer();
        server.Respond(Answer200(List({Note("1", "Erste"), Note(secretId, "Zweite")})));
        program->Poll().Timer1Timer();
        EXPECT_EQ(BalloonTexts(), std::vector<std::string>{"Neue Nachrichten: 2"})
            << "nothing new, no balloon";
    }
    const std::string stored = StoreText(home);
    EXPECT_NE(stored.find(AnnouncedIds::kValueName), std::string::npos);
    EXPECT_EQ(stored.find("streng-geheim"), std::string::npos) << "no id in clear";
    EXPECT_EQ(stored.find(kKey), std::string::npos) << "no key in clear";

    balloons.clear();
    auto program = StartRecording();
    program->Poll().ShowEveryMessage = true;
    server.Respond(Answer200(
        List({Note("3", "Dritte"), Note("1", "Erste"), Note(secretId, "Zweite"), Note("4", "Vierte")})));
    program->Poll().Timer1Timer();
    TickIfCounting(*program->Poll().Announcer().MessageTimer);
    TickIfCounting(*program->Poll().Announcer().MessageTimer);
    TickIfCounting(*program->Poll().Announcer().MessageTimer);
    EXPECT_EQ(BalloonTexts(), (std::vector<std::string>{"Neue Nachrichten: 2", "Dritte", "Vierte"}));
    EXPECT_EQ(Rows(*program).size(), 4u) << "the list shows every notification";

    // Only what the service still lists is kept: one that left the list and comes back is new.
    balloons.clear();
    program->Poll().ShowEveryMessage = false;
    server.Respond(Notes({3}));
    program->Poll().Timer1Timer();
    server.Respond(Notes({3, 1}));
    program->Poll().Timer1Timer();
    EXPECT_EQ(BalloonTexts(), std::vector<std::string>{"Neue Nachrichten: 1"});

    // Another key has announced nothing yet.
    balloons.clear();
    program->Session().SetApiKey("another-key-0815");
    server.Respond(Notes({3, 1}));
    program->Poll().Timer1Timer();
    EXPECT_EQ(BalloonTexts(), std::vector<std::string>{"Neue Nachrichten: 2"});
}

// The box is stored as the other boxes are, and counts from the save on.
TEST_F(Announcing, TheBoxIsSavedAndLoaded) {
    {
        auto program = StartRecording();
        EXPECT_FALSE(program->Poll().Announcer().OnlyNew);
        Box(*program, "ChkNurNeue")->setChecked(true);
        EXPECT_FALSE(program->Poll().Announcer().OnlyNew) << "only a save changes it";
        On<QPushButton>(*program, "ButtonOK")->click();
        EXPECT_TRUE(program->Poll().Announcer().OnlyNew);
    }
    auto store = Store(platform::StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    EXPECT_EQ(store->GetValueType(settings::NameOf(settings::Setting::OnlyNew)), platform::ValueType::DWord);
    EXPECT_EQ(store->ReadInteger(settings::NameOf(settings::Setting::OnlyNew)), 1);
    auto program = StartRecording();
    EXPECT_TRUE(Box(*program, "ChkNurNeue")->isChecked());
    EXPECT_TRUE(program->Poll().Announcer().OnlyNew);
}

// With the box on, the window opens by itself only when something new came.
TEST_F(Announcing, OnlyNewOpensTheListOnlyForWhatIsNew) {
    auto program = StartRecording();
    program->Poll().Announcer().OnlyNew = true;
    Box(*program, "ChkNachrichten")->setChecked(true);
    server.Respond(Notes({1}));
    program->Poll().Timer1Timer();
    EXPECT_EQ(TakeWhatRan(*program), "list");
    server.Respond(Notes({1}));
    program->Poll().Timer1Timer();
    EXPECT_EQ(TakeWhatRan(*program), "");
    EXPECT_EQ(Rows(*program).size(), 1u);
}

// Twenty balloons 3 s apart: the tray's menu is used between them and every command runs at
// once; a poll replaces what is left of the sequence, and "Beenden" ends the program in it.
TEST_F(Announcing, TheMenuAnswersDuringTwentyBalloonsAndAPollReplacesTheRest) {
    std::vector<int> twenty;
    for (int id = 1; id <= 20; ++id)
        twenty.push_back(id);
    server.Respond(Notes(twenty));
    server.Respond(Notes(twenty));
    auto program = StartRecording();
    program->Poll().ShowEveryMessage = true;
    NotificationAreaIcon& tray = program->Tray();
    platform::Timer& spacing = *program->Poll().Announcer().MessageTimer;

    tray.MenuItem3->trigger(); // "Jetzt Prüfen"
    ASSERT_EQ(BalloonTexts(), std::vector<std::string>{"Neue Nachrichten: 20"});
    for (int message = 1; message <= 5; ++message) {
        switch (message) {
        case 2:
            tray.MenuItem1->trigger(); // "Nachrichten Anzeigen"
            EXPECT_EQ(TakeWhatRan(*program), "list");
            break;
        case 3:
            tray.MenuItemEinstellungen->trigger();
            EXPECT_TRUE(program->FormTrayIcon().isVisible());
            program->FormTrayIcon().hide();
            break;
        case 4:
            tray.MenuItem5->trigger(); // "Taskvale-Zaza öffnen"
            EXPECT_EQ(TakeWhatRan(*program), "web");
            break;
        default:
            break;
        }
        ASSERT_TRUE(spacing.Counting()) << "message " << message;
        TickIfCounting(spacing);
    }
    EXPECT_EQ(balloons.back().balloon.text, "Nachricht 5");

    tray.MenuItem3->trigger();
    EXPECT_EQ(balloons.back().balloon.text, "Neue Nachrichten: 20");
    while (spacing.Counting())
        TickIfCounting(spacing);
    ASSERT_EQ(balloons.size(), 1u + 5u + 1u + 20u) << "the rest of the first sequence is not shown";
    EXPECT_EQ(balloons[7].balloon.text, "Nachricht 1");
    EXPECT_EQ(balloons.back().balloon.text, "Nachricht 20");
    EXPECT_TRUE(desktop.pauses.empty());

    server.Respond(Notes(twenty));
    tray.MenuItem3->trigger();
    TickIfCounting(spacing);
    const std::size_t shown = balloons.size();
    tray.MenuItemBeenden->trigger();
    EXPECT_EQ(desktop.terminations, 1);
    EXPECT_FALSE(spacing.Counting()) << "nothing is left to hold the end back";
    EXPECT_EQ(balloons.size(), shown);
}

// A presentation or "Do not disturb": the poll, the list and the tooltip go on, no balloon comes
// and the window does not open; when it ends, one summary says what arrived meanwhile.
TEST_F(Announcing, WhileTheDesktopAsksForQuietNothingIsShownAndOneSummaryFollows) {
    struct Case {
        const char* name;
        bool desktopSaysWhenItEnds; // Linux's notification server does, Windows does not
        bool onlyNew;
        std::string expected;
    };
    const Case cases[] = {
        {"the desktop says it", true, false, "Neue Nachrichten: 3"},
        {"asked again", false, false, "Neue Nachrichten: 3"},
        {"only the new ones", true, true, "Neue Nachrichten: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        balloons.clear();
        quiet = FakeQuietTime{};
        auto program = StartRecording();
        program->Poll().Announcer().OnlyNew = c.onlyNew;
        Box(*program, "ChkNachrichten")->setChecked(true);
        server.Respond(Notes({1}));
        program->Poll().Timer1Timer();
        TakeWhatRan(*program);
        balloons.clear();

        quiet.Set(true, c.desktopSaysWhenItEnds);
        server.Respond(Notes({1, 2}));
        program->Poll().Timer1Timer();
        server.HangUpBeforeHandshake();
        program->Poll().Timer1Timer();
        server.Respond(Notes({1, 2, 3}));
        program->Poll().Timer1Timer();
        EXPECT_TRUE(balloons.empty());
        EXPECT_EQ(TakeWhatRan(*program), "") << "the window does not open by itself";
        EXPECT_EQ(Rows(*program).size(), 3u);
        EXPECT_EQ(program->Tray().TrayIconHarbolt->toolTip().toStdString(), "Taskvale-Zaza – 3 ungelesen");

        quiet.Set(false, c.desktopSaysWhenItEnds);
        platform::Timer& check = *program->Poll().Announcer().QuietCheckTimer;
        if (!c.desktopSaysWhenItEnds) {
            EXPECT_TRUE(balloons.empty());
            EXPECT_EQ(check.Interval(), 30000);
            TickIfCounting(check);
        }
        EXPECT_FALSE(check.Counting());
        ASSERT_EQ(BalloonTexts(), std::vector<std::string>{c.expected});
        EXPECT_EQ(balloons[0].balloon.subject, BalloonSubject::Summary);
        EXPECT_EQ(TakeWhatRan(*program), "");
    }
}

// Quiet that begins during a sequence holds the rest back: the summary afterwards counts them.
TEST_F(Announcing, QuietDuringASequenceHoldsBackTheRest) {
    server.Respond(Notes({1, 2, 3, 4}));
    auto program = StartRecording();
    program->Poll().ShowEveryMessage = true;
    platform::Timer& spacing = *program->Poll().Announcer().MessageTimer;
    program->Poll().Timer1Timer();
    TickIfCounting(spacing);
    quiet.Set(true);
    TickIfCounting(spacing);
    EXPECT_FALSE(spacing.Counting());
    quiet.Set(false);
    EXPECT_EQ(BalloonTexts(),
              (std::vector<std::string>{"Neue Nachrichten: 4", "Nachricht 1", "Neue Nachrichten: 3"}));
}

// "Benachrichtigungen pausieren": the same by the user's choice, for an hour by the clock, also
// one that the system slept through.
TEST_F(Announcing, APauseHoldsBackForAnHourAndTheTooltipSaysUntilWhen) {
    QDateTime now(QDate(2024, 3, 1), QTime(14, 5));
    auto program = StartRecording();
    Announcements& announcer = program->Poll().Announcer();
    announcer.Now = [&] { return now; };
    NotificationAreaIcon& tray = program->Tray();
    const auto toolTip = [&] { return tray.TrayIconHarbolt->toolTip().toStdString(); };
    EXPECT_EQ(tray.MenuItemPause->text().toStdString(), "Benachrichtigungen pausieren");

    tray.MenuItemPause->trigger();
    EXPECT_EQ(tray.MenuItemPause->text().toStdString(), "Benachrichtigungen fortsetzen");
    EXPECT_EQ(toolTip(), "Taskvale-Zaza\nBenachrichtigungen pausiert bis 15:05");
    EXPECT_EQ(announcer.PauseTimer->Interval(), 3600000);
    Box(*program, "ChkNachrichten")->setChecked(true);
    server.Respond(Notes({1, 2}));
    program->Poll().Timer1Timer();
    server.HangUpBeforeHandshake();
    program->Poll().Timer1Timer();
    EXPECT_TRUE(balloons.empty());
    EXPECT_EQ(TakeWhatRan(*program), "");
    EXPECT_EQ(toolTip(),
              "Taskvale-Zaza \u2013 Dienst nicht erreichbar\nBenachrichtigungen pausiert bis 15:05");

    now = now.addSecs(20 * 60);
    resume.Resume();
    EXPECT_TRUE(announcer.Paused());
    EXPECT_EQ(announcer.PauseTimer->Interval(), 40 * 60000) << "counted by the clock";
    now = now.addSecs(41 * 60);
    resume.Resume();
    EXPECT_FALSE(announcer.Paused()) << "the hour passed while the system slept";
    EXPECT_EQ(BalloonTexts(), std::vector<std::string>{"Neue Nachrichten: 2"});
    EXPECT_EQ(tray.MenuItemPause->text().toStdString(), "Benachrichtigungen pausieren");
    EXPECT_EQ(toolTip(), "Taskvale-Zaza \u2013 Dienst nicht erreichbar");

    // "Benachrichtigungen fortsetzen" ends it before the hour; a pause with nothing held back
    // ends without a balloon.
    tray.MenuItemPause->trigger();
    server.Respond(Notes({1, 2, 3}));
    program->Poll().Timer1Timer();
    tray.MenuItemPause->trigger();
    EXPECT_FALSE(announcer.Paused());
    EXPECT_EQ(BalloonTexts(), (std::vector<std::string>{"Neue Nachrichten: 2", "Neue Nachrichten: 3"}));
    tray.MenuItemPause->trigger();
    tray.MenuItemPause->trigger();
    EXPECT_EQ(balloons.size(), 2u);
    EXPECT_FALSE(announcer.PauseTimer->Counting());
}

// A store that refuses to keep what was announced: said once, and the balloons go on.
TEST_F(Announcing, AStoreThatRefusesTheAnnouncedIdsIsSaidOnce) {
    class RefusingStore : public platform::SettingsStore {
    public:
        explicit RefusingStore(std::unique_ptr<platform::SettingsStore> real) : real_(std::move(real)) {}
        bool OpenKey(const std::string& key, bool canCreate) override {
            return real_->OpenKey(key, canCreate);
        }
        bool OpenKeyReadOnly(const std::string& key) override { return real_->OpenKeyReadOnly(key); }
        void CloseKey() override { real_->CloseKey(); }
        bool ValueExists(const std::string& name) override { return real_->ValueExists(name); }
        std::optional<platform::ValueType> GetValueType(const std::string& name) override {
            return real_->GetValueType(name);
        }
        std::string ReadString(const std::string& name) override { return real_->ReadString(name); }
        std::int32_t ReadInteger(const std::string& name) override { return real_->ReadInteger(name); }
        bool ReadBool(const std::string& name) override { return real_->ReadBool(name); }
        std::vector<std::uint8_t> ReadBinary(const std::string& name) override {
            return real_->ReadBinary(name);
        }
        void WriteString(const std::string& name, const std::string& value) override {
            real_->WriteString(name, value);
        }
        void WriteInteger(const std::string& name, std::int32_t value) override {
            real_->WriteInteger(name, value);
        }
        void WriteBool(const std::string& name, bool value) override { real_->WriteBool(name, value); }
        void WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override {
            if (name == AnnouncedIds::kValueName)
                throw platform::StoreError("Taskvale.json: disk full");
            real_->WriteBinary(name, value);
        }
        bool DeleteValue(const std::string& name) override { return real_->DeleteValue(name); }

    private:
        std::unique_ptr<platform::SettingsStore> real_;
    };
    openStore = [](platform::StoreAccess access) { return std::make_unique<RefusingStore>(Store(access)); };
    auto program = StartRecording();
    program->Poll().Announcer().OnlyNew = true;
    for (const std::vector<int>& ids : {std::vector<int>{1}, {1, 2}, {1, 2, 3}}) {
        server.Respond(Notes(ids));
        program->Poll().Timer1Timer();
    }
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].find("disk full"), std::string::npos) << desktop.messages[0];
    EXPECT_EQ(BalloonTexts(), (std::vector<std::string>{"Neue Nachrichten: 1", "Neue Nachrichten: 1",
                                                        "Neue Nachrichten: 1"}));
}

} // namespace
