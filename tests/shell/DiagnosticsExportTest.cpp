// "Diagnose speichern…": from the tray menu into the Documents folder under the day's name, as a
// new file readable by its user alone, never written through what stands at the chosen name,
// and asked about before it replaces a file.
#include "ShellFixture.h"

#include "shell/DiagnosticsExport.h"
#include "shell/DiagnosticsLogFile.h"
#include "support/FifoUnblocker.h"

#include <QAction>
#include <QDate>
#include <QMenu>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DiagnosticsExport : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setenv("TASKVALE_SERVICE_URL", "https://127.0.0.1:8443", 1);
        // A German desktop's Documents folder, as xdg-user-dirs names it.
        documents = home / "Dokumente";
        fs::create_directories(documents);
        WriteFile(home / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents.string() + "\"\n");
        previousMask = umask(022);
    }
    void TearDown() override {
        umask(previousMask);
        unsetenv("TASKVALE_SERVICE_URL");
    }

    std::unique_ptr<TrayProgram> StartLogging() {
        ShellServices services = Services();
        services.log = &log;
        auto program = Start(std::move(services));
        log.Write("poll: 3 notifications");
        return program;
    }

    fs::path documents;
    mode_t previousMask = 0;
    DiagnosticsLogFile log{home / "state/taskvale-zaza"};
};

TEST_F(DiagnosticsExport, TheTrayMenuSavesIntoTheDocumentsFolderUnderTheDaysName) {
    auto program = StartLogging();
    const QList<QAction*> items = program->Tray().IconPopupMenu->actions();
    const auto settings = std::find(items.begin(), items.end(), program->Tray().MenuItemEinstellungen);
    ASSERT_NE(settings, items.end());
    ASSERT_NE(settings + 1, items.end());
    EXPECT_EQ(*(settings + 1), program->Tray().MenuItemDiagnose) << "beside \"Einstellungen\"";
    EXPECT_EQ(program->Tray().MenuItemDiagnose->text(), QString::fromUtf8("Diagnose speichern…"));

    const QDate before = QDate::currentDate();
    desktop.saveFileName =
        (documents / ("Taskvale-Zaza-Diagnose-" + before.toString(Qt::ISODate).toStdString() + ".tar"))
            .string();
    program->Tray().MenuItemDiagnose->trigger();
    const QDate after = QDate::currentDate();

    ASSERT_EQ(desktop.suggestedSavePaths.size(), 1u);
    EXPECT_TRUE(desktop.suggestedSavePaths[0] == (documents / DiagnosticsArchiveName(before)).string() ||
                desktop.suggestedSavePaths[0] == (documents / DiagnosticsArchiveName(after)).string())
        << desktop.suggestedSavePaths[0];
    EXPECT_EQ(DiagnosticsArchiveName(QDate(2027, 1, 2)), "Taskvale-Zaza-Diagnose-2027-01-02.tar");
    EXPECT_TRUE(desktop.messages.empty()) << desktop.messages.front();
    EXPECT_TRUE(desktop.questions.empty());
    ASSERT_EQ(Names(documents), std::vector<std::string>{fs::path(desktop.saveFileName).filename().string()})
        << "no temporary file stays";
    EXPECT_EQ(ModeOf(desktop.saveFileName), 0600u) << "the log inside is its user's alone, so is the archive";
    const std::string archive = ReadFile(desktop.saveFileName);
    for (const char* expected : {"summary.txt", "logs/taskvale-zaza.log", "poll: 3 notifications",
                                 "service: https://127.0.0.1:8443 (from the environment variable "
                                 "TASKVALE_SERVICE_URL)"})
        EXPECT_NE(archive.find(expected), std::string::npos) << expected;
}

// What stands at the chosen name, or at a name beside it, as another user of a shared folder
// could plant it: a file is replaced only when the user says so, and nothing is written through
// a link. "Nein" keeps what is there and asks for a name again.
TEST_F(DiagnosticsExport, WhatStandsAtTheChosenNameIsAskedAboutAndNeverWrittenThrough) {
    const struct {
        const char* name;
        std::function<void(const fs::path& chosen, const fs::path& victim)> plant;
        bool replace;
        std::size_t questions;
        fs::file_type chosenAfter;
    } cases[] = {
        {"an existing file, kept",
         [](const fs::path& chosen, const fs::path&) { WriteFile(chosen, "older"); }, false, 1,
         fs::file_type::regular},
        {"an existing file, replaced",
         [](const fs::path& chosen, const fs::path&) { WriteFile(chosen, "older"); }, true, 1,
         fs::file_type::regular},
        {"a link to another file, kept",
         [](const fs::path& chosen, const fs::path& victim) { fs::create_symlink(victim, chosen); }, false, 1,
         fs::file_type::symlink},
        {"a link to another file, replaced",
         [](const fs::path& chosen, const fs::path& victim) { fs::create_symlink(victim, chosen); }, true, 1,
         fs::file_type::regular},
        {"a link beside it, where a partial file once went",
         [](const fs::path& chosen, const fs::path& victim) {
             fs::create_symlink(victim, chosen.string() + ".partial");
         },
         false, 0, fs::file_type::regular},
    };
    auto program = StartLogging();
    int tried = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home / ("share-" + std::to_string(tried++));
        fs::create_directories(folder);
        const fs::path victim = home / ("Bericht-" + std::to_string(tried) + ".txt");
        WriteFile(victim, "the user's own");
        const fs::path chosen = folder / "diagnose.tar";
        c.plant(chosen, victim);
        const std::vector<std::string> before = Names(folder);
        desktop.questions.clear();
        desktop.suggestedSavePaths.clear();
        desktop.answerYes = c.replace;
        // Asked again after "Nein", the user cancels.
        desktop.saveFileNames = {chosen.string(), ""};

        program->Tray().MenuItemDiagnose->trigger();

        EXPECT_EQ(ReadFile(victim), "the user's own");
        EXPECT_EQ(desktop.questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(desktop.questions[0],
                      "Die Datei \"" + chosen.string() + "\" gibt es schon. Soll sie ersetzt werden?");
        }
        EXPECT_EQ(fs::symlink_status(chosen).type(), c.chosenAfter);
        const bool written = c.questions == 0 || c.replace;
        if (written) {
            EXPECT_NE(ReadFile(chosen).find("summary.txt"), std::string::npos);
            EXPECT_EQ(ModeOf(chosen), 0600u);
            EXPECT_EQ(desktop.suggestedSavePaths.size(), 1u);
        } else {
            EXPECT_EQ(Names(folder), before) << "all as it was";
            if (c.chosenAfter == fs::file_type::regular) {
                EXPECT_EQ(ReadFile(chosen), "older");
            }
            ASSERT_EQ(desktop.suggestedSavePaths.size(), 2u);
            EXPECT_EQ(desktop.suggestedSavePaths[1], chosen.string()) << "the name offered again";
        }
        EXPECT_TRUE(desktop.messages.empty()) << desktop.messages.front();
        std::vector<std::string> after = Names(folder);
        after.erase(std::remove(after.begin(), after.end(), "diagnose.tar"), after.end());
        std::vector<std::string> planted = before;
        planted.erase(std::remove(planted.begin(), planted.end(), "diagnose.tar"), planted.end());
        EXPECT_EQ(after, planted) << "no temporary file stays";
    }
}

TEST_F(DiagnosticsExport, AFolderThatCannotTakeTheArchiveIsReported) {
    auto program = StartLogging();
    desktop.saveFileName = (home / "gone" / "diagnose.tar").string();
    program->Tray().MenuItemDiagnose->trigger();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(
        desktop.messages[0].rfind("Die Diagnose konnte nicht gespeichert werden: " + desktop.saveFileName, 0),
        0u)
        << desktop.messages[0];
    EXPECT_FALSE(fs::exists(home / "gone"));
}

// A log file that is no regular file by the time the archive reads it is left out, without
// waiting for a FIFO's writer.
TEST_F(DiagnosticsExport, ALogFileThatIsNoRegularFileIsLeftOutWithoutWaiting) {
    fs::create_directories(home / "logs");
    WriteFile(home / "logs/taskvale-zaza.log", "the newest line\n");
    WriteFile(home / "Bericht.txt", "the user's own");
    fs::create_symlink(home / "Bericht.txt", home / "logs/taskvale-zaza.2.log");
    FifoUnblocker fifo(home / "logs/taskvale-zaza.1.log", "offered by a writer");
    std::string failure;
    const auto outcome = WriteDiagnosticsArchive(
        home / "diagnose.tar", "summary",
        {home / "logs/taskvale-zaza.2.log", home / "logs/taskvale-zaza.1.log",
         home / "logs/taskvale-zaza.log"},
        [] { return false; }, failure);
    ASSERT_EQ(outcome, ArchiveOutcome::Written) << failure;
    EXPECT_FALSE(fifo.HadToUnblock());
    const std::string archive = ReadFile(home / "diagnose.tar");
    EXPECT_NE(archive.find("logs/taskvale-zaza.log"), std::string::npos);
    EXPECT_NE(archive.find("the newest line"), std::string::npos);
    for (const char* left :
         {"logs/taskvale-zaza.1.log", "logs/taskvale-zaza.2.log", "the user's own", "offered"})
        EXPECT_EQ(archive.find(left), std::string::npos) << left;
}

} // namespace
