/*
 * Runs the built program on the shared virtual desktop, works it with clicks and key presses, and
 * checks three sides of the result: what its windows show, what the sandbox server received and
 * what lies in the profile on disk. The fixture gives each test an emptied run folder and a
 * sandbox server of its own; a test first writes whatever settings or files the program is to
 * find, then starts it and looks up its icon and windows by process id. The program runs as a
 * process of its own, so effects are awaited by polling up to a time limit. Screen positions come
 * from the layout helpers, and list contents are read back through the clipboard.
 */
#include "DesktopSession.h"
#include "ProgramLayout.h"
#include "WindowTitles.h"

#include "SandboxServer.h"
#include "support/RunningProcess.h"
#include "support/SquidProxy.h"
#include "taskvale-version.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>

namespace desktop {
namespace {

using namespace std::chrono_literals;
using sandbox::SandboxService;

// Columns of the list grid counted from 0, which is also the number of presses of Right that lead
// there from the first column.
constexpr int kNachrichtColumn = 1;
constexpr int kIdColumn = 3;

// A file that is missing or cannot be opened reads as an empty string. A check that some text is
// absent therefore passes for a missing file too, and needs a check beside it for text that must
// be there.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DesktopTest : public ::testing::Test {
protected:
    // Skipping leaves SetUp before the sandbox exists, and TearDown runs all the same, so TearDown
    // has to cope with empty members and with no desktop.
    void SetUp() override {
        if (!SharedDesktop())
            GTEST_SKIP() << "no virtual desktop for the desktop tests: " << WhyNoDesktop();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together, as in "DesktopTest.ImportRunRunsBesideTheTrayProgram",
        // keep the tests' profiles and logs apart.
        run_ = RunFolder(std::string(test->test_suite_name()) + "." + test->name());
        sandbox_ = std::make_unique<sandbox::SandboxServer>(run_ / "sandbox", SandboxService::kDemoApiKey);
        sandbox_->Start();
    }

    void TearDown() override {
        // The picture has to be taken before the programs are ended below, or it would no longer
        // show the windows at the point of failure.
        if (SharedDesktop() && HasFailure())
            Screen().Screenshot(run_ / "at-failure.png");
        // The relocated copy was started by the program under test, so no ChildProcess here owns
        // it and it is ended by its process id. Signal 0 delivers nothing; the call fails once the
        // process is gone, which ends the wait before its 5 s are up.
        if (relocated_ && kill(*relocated_, SIGTERM) == 0)
            WaitUntil([&] { return kill(*relocated_, 0) != 0; }, 5s);
        // The program goes before the server it talks to.
        program_.reset();
        sandbox_.reset();
    }

    // Dereferences without a check, so it may be used only where SetUp found a desktop; TearDown
    // asks SharedDesktop() first.
    VirtualDesktop& Screen() { return *SharedDesktop(); }
    SandboxService& Service() { return sandbox_->Service(); }
    // The qualification is needed here and in StoreUsableKey below: the member hides the
    // namespace's function of the same name.
    std::filesystem::path ConfigHome() const { return desktop::ConfigHome(run_); }

    void StoreUsableKey() { desktop::StoreUsableKey(run_); }

    // The fixture keeps one program at a time. A second call starts the new process first and then
    // destroys the previous ChildProcess, so a reference returned earlier is dangling afterwards.
    // A test that needs two programs side by side creates the second ChildProcess itself.
    ChildProcess& StartProgram(const std::filesystem::path& executable,
                               const std::vector<std::string>& arguments = {}) {
        program_ =
            std::make_unique<ChildProcess>(ProgramOptions(Screen(), *sandbox_, run_, executable, arguments));
        return *program_;
    }
    ChildProcess& StartProgram() { return StartProgram(ProgramUnderTest()); }

    // Gives the icon's rectangle on the screen, whose centre the tests click, or nothing after 30
    // s. An icon window whose geometry cannot be had counts as not there yet, and both are asked
    // for again on each try.
    std::optional<QRect> WaitForTrayIcon(pid_t pid) {
        std::optional<QRect> icon;
        WaitUntil(
            [&] {
                const auto window = Screen().TrayIcon(pid);
                icon = window ? Screen().Geometry(*window) : std::nullopt;
                return icon.has_value();
            },
            30s, 50ms);
        return icon;
    }

    std::optional<WindowId> WaitForWindow(pid_t pid, const std::string& titlePattern,
                                          std::chrono::seconds within = 30s) {
        return Screen().WaitForWindow(pid, titlePattern, within);
    }

    // Counts from the start of this test's sandbox and never falls, so to see a new poll a caller
    // notes the count beforehand and waits for a higher one. Each comparison adds 0 or 1.
    std::size_t NotificationPolls() const {
        std::size_t polls = 0;
        for (const auto& served : sandbox_->Service().Served())
            polls += served.method == "GET" && served.path == "/api/v1/user/notification";
        return polls;
    }

    // What the program copies for Ctrl+C on the current cell of its list.
    std::string CopyCurrentCell() {
        // The marker tells a fresh copy from what an earlier call left on the clipboard, even when
        // both cells hold the same text. If nothing is copied within 5 s, the marker itself is
        // returned and turns up in the failed comparison.
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString nothing = "(nichts kopiert)";
        clipboard->setText(nothing);
        // No event loop runs during a test, so pending clipboard events are handled by hand: here
        // so that the marker is in place before the key press, and in the wait below so that the
        // other process's copy is noticed.
        QApplication::processEvents();
        Screen().Keys({"ctrl+c"});
        QString copied = nothing;
        WaitUntil(
            [&] {
                QApplication::processEvents();
                copied = clipboard->text();
                return copied != nothing;
            },
            5s, 50ms);
        return copied.toStdString();
    }

    // One column of the list window, read as a user would: into the grid, to the column,
    // then row by row down with Ctrl+C until the last row.
    std::vector<std::string> ListedColumn(WindowId list, int column) {
        Screen().Focus(list);
        // Only the first row's cell is wanted, so the layout of a one-row list will do. The click
        // puts the keyboard focus into the grid; without it the keys below need not reach the
        // grid.
        Screen().ClickIn(list, ListWindowLayout::Of(1).datumCells.front());
        Screen().Keys({"ctrl+Home"});
        for (int step = 0; step < column; ++step)
            Screen().Keys({"Right"});
        std::vector<std::string> cells;
        // Down on the last row leaves the current cell where it is, so the same text read twice
        // marks the end: with ids 101 to 104 the fifth read gives 104 again and four cells are
        // returned. Neighbouring rows must therefore differ in the column read, and at most 20
        // rows are returned. When nothing can be copied, the result is the marker text alone.
        for (int row = 0; row < 20; ++row) {
            std::string cell = CopyCurrentCell();
            if (row > 0 && cell == cells.back())
                break;
            cells.push_back(std::move(cell));
            Screen().Keys({"Down"});
        }
        return cells;
    }

    // Waits for the first poll, then opens the list window with one click on the icon.
    std::optional<WindowId> OpenListAfterFirstPoll(const QRect& icon) {
        // The poll is seen from the server's side, so this works only with a running sandbox and a
        // program started through StartProgram.
        if (!WaitUntil([&] { return NotificationPolls() >= 1; }, 60s))
            return std::nullopt;
        // No list may be open yet; otherwise the window found after the click could have come up
        // without it.
        EXPECT_TRUE(Screen().Windows(program_->Pid(), kListWindowTitle).empty());
        Screen().Click(icon.center());
        return WaitForWindow(program_->Pid(), kListWindowTitle, 10s);
    }

    // This test's folder, which holds the sandbox's files, the program's profile and log, and the
    // picture taken on failure.
    std::filesystem::path run_;
    std::unique_ptr<sandbox::SandboxServer> sandbox_;
    std::unique_ptr<ChildProcess> program_;
    // Process id of the copy that the relocation test waits for; empty in the other tests.
    std::optional<pid_t> relocated_;
};

// The sandbox's companies as the upload dialog lists them: id and name.
std::vector<std::pair<std::string, std::string>> SeededCompanyRows() {
    // The sandbox's order is kept, because the tests take the first entry for the dialog's first
    // row. Ids are turned into text, the form in which an upload records its company.
    std::vector<std::pair<std::string, std::string>> companies;
    for (const auto& company : SandboxService::SeededCompanies())
        companies.emplace_back(std::to_string(company.id), company.name);
    return companies;
}

// As text and in the sandbox's order, to be compared directly with the cells copied from the id
// column.
std::vector<std::string> SeededIds() {
    std::vector<std::string> ids;
    for (const auto& notification : SandboxService::SeededNotifications())
        ids.push_back(std::to_string(notification.id));
    return ids;
}

TEST_F(DesktopTest, TrayIconAppearsAndASingleClickOpensTheListWithTheNotifications) {
    StoreUsableKey();
    const ChildProcess& program = StartProgram();
    const auto icon = WaitForTrayIcon(program.Pid());
    ASSERT_TRUE(icon) << "no tray icon docked in the tray host";

    const auto list = OpenListAfterFirstPoll(*icon);
    ASSERT_TRUE(list) << "a single click on the tray icon opened no list window";
    EXPECT_EQ(Screen().Title(*list), "Harbolt Nachrichten " TASKVALE_VERSION_TEXT);

    const auto messages = ListedColumn(*list, kNachrichtColumn);
    // The count is asserted before the cells are indexed, since a shorter list would be read out
    // of bounds. The two messages compared contain umlauts and German quotation marks, so a wrong
    // text encoding shows up as well.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Jana Köhler hat Ihnen die Aufgabe „Angebot Müller GmbH prüfen“ zugewiesen.");
    EXPECT_EQ(messages[2], "Die Frist für „Quartalsbericht Q2“ läuft morgen ab.");
    // Each reading starts again from the first cell with Ctrl+Home, so it does not matter where
    // the previous one stopped.
    EXPECT_EQ(ListedColumn(*list, kIdColumn), SeededIds());
}

TEST_F(DesktopTest, NotificationMarkedReadIsLeftOutAtTheNextRefresh) {
    StoreUsableKey();
    const ChildProcess& program = StartProgram();
    const auto icon = WaitForTrayIcon(program.Pid());
    ASSERT_TRUE(icon) << "no tray icon docked in the tray host";
    const auto list = OpenListAfterFirstPoll(*icon);
    ASSERT_TRUE(list) << "a single click on the tray icon opened no list window";

    // The layout is that of the four seeded rows. Index 1 is the second row, notification 102, and
    // the click on it makes it the row that the read button applies to.
    const auto layout = ListWindowLayout::Of(4);
    Screen().ClickIn(*list, layout.datumCells[1]);
    Screen().ClickIn(*list, layout.read);
    // The server must have noted the mark before the refresh is clicked, or the new answer could
    // still contain 102.
    ASSERT_TRUE(WaitUntil([&] { return !Service().MarkedRead().empty(); }, 10s));
    EXPECT_EQ(Service().MarkedRead(), std::vector<std::string>{"102"});

    // Taken before the click, so that a quick answer to the refresh is not already part of the
    // count it is compared with.
    const std::size_t polls = NotificationPolls();
    Screen().ClickIn(*list, layout.refresh);
    ASSERT_TRUE(WaitUntil([&] { return NotificationPolls() > polls; }, 10s));
    EXPECT_EQ(ListedColumn(*list, kIdColumn), (std::vector<std::string>{"101", "103", "104"}));
}

TEST_F(DesktopTest, SavingTheSettingsWithAutostartCheckedWritesTheAutostartEntry) {
    // A first start: nothing stored, so the settings page asks for the key.
    const ChildProcess& program = StartProgram();
    const auto page = WaitForWindow(program.Pid(), kSettingsPageTitle);
    ASSERT_TRUE(page) << "the settings page was not shown";
    Screen().Focus(*page);
    Screen().Type(SandboxService::kDemoApiKey);
    // The key field comes first in the tab order, then OK; Autostart is checked as laid out.
    Screen().Keys({"Tab", "space"});

    const auto entry = ConfigHome() / "autostart" / "Harbolt.desktop";
    // The entry is written by the other process some time after the key press, so its existence is
    // awaited before it is read.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(entry); }, 10s)) << "no autostart entry";
    EXPECT_NE(ReadFile(entry).find("Exec=\"" + ProgramUnderTest().string() + "\""), std::string::npos)
        << ReadFile(entry);
    EXPECT_TRUE(WaitUntil([&] { return Screen().Windows(program.Pid(), kSettingsPageTitle).empty(); }, 5s));
    const std::string store = ReadFile(ConfigHome() / "Brevant" / "Taskvale.json");
    // The first check needs the key's entry in its binary form, which also rules out an empty or
    // missing store; only then does the absence of the plain key in the second check mean
    // something.
    EXPECT_NE(store.find("\"API-Key\": {\"type\": \"REG_BINARY\""), std::string::npos) << store;
    EXPECT_EQ(store.find(SandboxService::kDemoApiKey), std::string::npos) << "the key is stored in the clear";
}

TEST_F(DesktopTest, ExecutableNamedWithAKeyRelocatesOnSaveAndTheOldFileGoes) {
    const auto folder = run_ / "installed";
    std::filesystem::create_directories(folder);
    const auto named = folder / (std::string("TaskvaleSetup_") + SandboxService::kDemoApiKey + ".exe");
    const auto relocated = folder / "TaskvaleSetup_.exe";
    // A copy is used because the test ends with the deletion of the started executable, which must
    // not be the one in the build tree.
    std::filesystem::copy_file(ProgramUnderTest(), named);

    // No settings are stored and no key is typed below: the page is saved as it comes up, so the
    // key can only come from the file name.
    ChildProcess& program = StartProgram(named);
    const auto page = WaitForWindow(program.Pid(), kSettingsPageTitle);
    ASSERT_TRUE(page) << "the settings page was not shown";
    Screen().Focus(*page);
    Screen().Keys({"Tab", "space"});

    ASSERT_TRUE(program.WaitForExit(20s)) << "the program named with the key did not end after saving";
    // The id is stored in the fixture from within the wait, so that TearDown can end the copy even
    // if a later check stops the test.
    ASSERT_TRUE(WaitUntil([&] { return (relocated_ = ProcessRunning(relocated)).has_value(); }, 20s))
        << "the relocated copy was not started";
    EXPECT_TRUE(WaitForTrayIcon(*relocated_)) << "the relocated copy shows no tray icon";
    EXPECT_EQ(CommandLineOf(*relocated_).find(SandboxService::kDemoApiKey), std::string::npos)
        << "every local user can read the key in the copy's command line";
    // Has to come right after the icon shows, before the wait below: the old file is expected to
    // outlive the copy's start and to go later, within 60 s.
    EXPECT_TRUE(std::filesystem::exists(named)) << "the old file went before the relocated copy's clean-up";
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(named); }, 60s, 500ms))
        << "the old file is still there";
    EXPECT_TRUE(std::filesystem::exists(relocated));
    const std::string store = ReadFile(ConfigHome() / "Brevant" / "Taskvale.json");
    EXPECT_NE(store.find(relocated.string()), std::string::npos) << store;
}

TEST_F(DesktopTest, ImportRunUploadsTheFileToTheChosenCompanyAndEnds) {
    StoreUsableKey();
    const auto file = run_ / "Lager Nord.xml";
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<projekt name=\"Lager Nord\"/>\n";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts. Binary mode keeps the bytes as given for the comparisons below.
    std::ofstream(file, std::ios::binary) << content;

    ChildProcess& program = StartProgram(ProgramUnderTest(), {"-tevraxml", file.string()});
    const auto dialog = WaitForWindow(program.Pid(), kUploadDialogTitle);
    ASSERT_TRUE(dialog) << "the upload dialog did not list the companies";

    const auto companies = SeededCompanyRows();
    const auto layout = UploadDialogLayout::Of(companies);
    // The last company is preselected; the user chooses the first.
    Screen().ClickIn(*dialog, layout.nameCells.front());
    Screen().ClickIn(*dialog, layout.ok);

    ASSERT_TRUE(WaitUntil([&] { return !Service().Uploads().empty(); }, 20s)) << "nothing was uploaded";
    const auto uploads = Service().Uploads();
    // Exactly one upload, so a file sent twice fails here, and the accesses to the first element
    // below are valid.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].companyId, companies.front().first);
    EXPECT_EQ(uploads[0].fileName, "Lager Nord.xml");
    EXPECT_EQ(uploads[0].content, content);
    EXPECT_EQ(ReadFile(uploads[0].storedAt), content);
    const auto status = program.WaitForExit(30s);
    ASSERT_TRUE(status) << "the program did not end after the upload";
    // Status 0 stands for a finished upload; a cancelled import ends with 2.
    EXPECT_EQ(*status, 0);
}

// Behind a proxy that wants a user name and password, as a user meets it: the import run asks
// in the prompt before it lists the companies, and "Speichern" keeps the answer, so that the next
// start polls through the proxy without asking.
TEST_F(DesktopTest, TheProxyPromptSignsInAndSpeichernKeepsItForTheNextStart) {
    StoreUsableKey();
    const std::string password = "Proxy-Passw0rt";
    SquidProxy proxy(sandbox_->Port(), SquidProxy::Login::Basic, {{"eva", password}});
    // Set in the test process and before the program starts, since a process receives its
    // environment at its start. It stays in force for the second start below.
    setenv("https_proxy", proxy.Address().c_str(), 1);
    const auto file = run_ / "Lager West.xml";
    std::ofstream(file, std::ios::binary) << "<projekt name=\"Lager West\"/>\n";

    ChildProcess& importRun = StartProgram(ProgramUnderTest(), {"-tevraxml", file.string()});
    const auto prompt = WaitForWindow(importRun.Pid(), "Anmeldung am Proxy");
    ASSERT_TRUE(prompt) << "no prompt for the proxy's sign-in";
    Screen().Focus(*prompt);
    Screen().Type("eva");
    Screen().Keys({"Tab"});
    Screen().Type(password);
    // Tab leaves the password field for "Speichern", space ticks it and Return accepts the prompt.
    Screen().Keys({"Tab", "space", "Return"});
    const auto dialog = WaitForWindow(importRun.Pid(), kUploadDialogTitle);
    ASSERT_TRUE(dialog) << "the upload dialog did not list the companies after the sign-in";
    // The list of companies already shows that the sign-in worked, so the import is cancelled and
    // its exit status is left to other tests.
    Screen().ClickIn(*dialog, UploadDialogLayout::Of(SeededCompanyRows()).cancel);
    EXPECT_TRUE(importRun.WaitForExit(30s));
    const std::string kept = ReadFile(ConfigHome() / "Brevant" / "Taskvale.json");
    // As with the key, the entry must be there and the password must not be readable in it.
    EXPECT_NE(kept.find("Proxy"), std::string::npos) << "nothing kept";
    EXPECT_EQ(kept.find(password), std::string::npos) << "the password is kept in the clear";

    // Replaces the import run in the fixture, so importRun must not be used from here on.
    ChildProcess& program = StartProgram();
    EXPECT_TRUE(WaitUntil([&] { return NotificationPolls() >= 1; }, 90s)) << "the poll did not get through";
    EXPECT_TRUE(Screen().Windows(program.Pid(), "Anmeldung am Proxy").empty());
    // The poll count alone would also rise for a program that went past the proxy. The proxy's own
    // log has to show an opened tunnel with the user name, matched with its spaces as a separate
    // field.
    EXPECT_NE(proxy.AwaitLogged("TCP_TUNNEL/200").find(" eva "), std::string::npos);
    unsetenv("https_proxy");
}

// The exporting program that started the import learns from the exit status that the user
// cancelled it.
TEST_F(DesktopTest, ImportRunCancelledWithAbbrechenEndsWithStatusTwo) {
    StoreUsableKey();
    const auto file = run_ / "Lager Süd.xml";
    std::ofstream(file, std::ios::binary) << "<projekt name=\"Lager Süd\"/>\n";

    ChildProcess& program = StartProgram(ProgramUnderTest(), {"-tevraxml", file.string()});
    const auto dialog = WaitForWindow(program.Pid(), kUploadDialogTitle);
    ASSERT_TRUE(dialog) << "the upload dialog did not list the companies";
    const auto companies = SeededCompanyRows();
    Screen().ClickIn(*dialog, UploadDialogLayout::Of(companies).cancel);

    const auto status = program.WaitForExit(30s);
    ASSERT_TRUE(status) << "the program did not end after \"Abbrechen\"";
    EXPECT_EQ(*status, 2);
    // The status alone would not show whether the file had been sent before the program ended.
    EXPECT_TRUE(Service().Uploads().empty());
}

// One tray program per user session: a second start shows the running one's settings page and
// ends, so that no two programs poll side by side.
TEST_F(DesktopTest, SecondStartHandsOverToTheRunningProgramAndEnds) {
    StoreUsableKey();
    const ChildProcess& first = StartProgram();
    ASSERT_TRUE(WaitForTrayIcon(first.Pid())) << "no tray icon docked in the tray host";
    // Without this check, the settings page awaited further down could have been open from the
    // beginning.
    EXPECT_TRUE(Screen().Windows(first.Pid(), kSettingsPageTitle).empty()) << "it starts in the tray";

    ChildProcess::Options options = ProgramOptions(Screen(), *sandbox_, run_, ProgramUnderTest());
    // The default log belongs to the first program, which is still running and writing. The second
    // process is held in a local variable because StartProgram would destroy the first.
    options.output = run_ / "second-start.log";
    ChildProcess second(options);
    const auto status = second.WaitForExit(30s);
    ASSERT_TRUE(status) << "the second start did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(WaitForWindow(first.Pid(), kSettingsPageTitle, 10s))
        << "the running program did not show its settings page";
    EXPECT_FALSE(Screen().TrayIcon(second.Pid())) << "a second tray icon";
}

// The exporting program starts an import run of its own and waits for its end, also while the
// tray program runs.
TEST_F(DesktopTest, ImportRunRunsBesideTheTrayProgram) {
    StoreUsableKey();
    const ChildProcess& tray = StartProgram();
    ASSERT_TRUE(WaitForTrayIcon(tray.Pid())) << "no tray icon docked in the tray host";
    const auto file = run_ / "Lager West.xml";
    std::ofstream(file, std::ios::binary) << "<projekt name=\"Lager West\"/>\n";

    ChildProcess::Options options =
        ProgramOptions(Screen(), *sandbox_, run_, ProgramUnderTest(), {"-tevraxml", file.string()});
    // A log of its own and a local ChildProcess, so that the tray program in the fixture keeps
    // both its log and its place.
    options.output = run_ / "import-run.log";
    ChildProcess importRun(options);
    const auto dialog = WaitForWindow(importRun.Pid(), kUploadDialogTitle);
    ASSERT_TRUE(dialog) << "the import run did not show its upload dialog";
    // A start that is handed over brings up the running program's settings page, so its absence
    // shows that the import run did its work itself.
    EXPECT_TRUE(Screen().Windows(tray.Pid(), kSettingsPageTitle).empty()) << "the import run handed over";

    Screen().ClickIn(*dialog, UploadDialogLayout::Of(SeededCompanyRows()).cancel);
    const auto status = importRun.WaitForExit(30s);
    ASSERT_TRUE(status) << "the import run did not end after \"Abbrechen\"";
    EXPECT_EQ(*status, 2);
    // Checked last, after the import run has ended, so that an end of the tray program caused by
    // it would be seen.
    EXPECT_TRUE(program_->Running()) << "the tray program goes on";
}

} // namespace
} // namespace desktop
