// The diagnostics log: rotated at its bound, readable by its user alone, never waiting on or
// written through what stands in its place, and holding no secret after a day of polls through
// a proxy that wants a login, with failures, an import and a save, nor in the archive of
// "Diagnose speichern…".
#include "NotificationFixture.h"

#include "service/Projectapi.h"
#include "service/ServiceAddress.h"
#include "shell/DiagnosticsLogFile.h"
#include "support/FifoUnblocker.h"
#include "support/SquidProxy.h"

#include <QAction>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t group =
            (static_cast<unsigned char>(bytes[i]) << 16) |
            (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
            (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(DiagnosticsLog, RotatesAtItsBoundKeepingTheNewestLines) {
    TempFolder home;
    DiagnosticsLogFile log(home / "state/taskvale-zaza", {1000, 3, 200});
    for (int line = 0; line < 400; ++line)
        log.Write("line " + std::to_string(line) + std::string(30, '.'));

    const auto files = log.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.back().filename(), "taskvale-zaza.log");
    EXPECT_EQ(files.front().filename(), "taskvale-zaza.2.log");
    for (const auto& file : files)
        EXPECT_LE(fs::file_size(file), 1000u) << file;
    EXPECT_NE(ReadFile(files.back()).find("line 399."), std::string::npos);
    EXPECT_EQ(ReadFile(files.front()).find("line 0."), std::string::npos);
    EXPECT_EQ(ModeOf(log.Folder()), 0700u);
    EXPECT_EQ(ModeOf(files.back()), 0600u);
}

TEST(DiagnosticsLog, EachEventIsOneLineWithItsTimeAndNoSecretItWasToldOf) {
    TempFolder home;
    DiagnosticsLogFile log(home / "logs", {4096, 2, 64},
                           [] { return std::chrono::system_clock::from_time_t(0); });
    log.KeepOut("s3cr3t/Key");
    log.Write("first\nsecond\tthird s3cr3t/Key s3cr3t%2FKey");
    log.Write(std::string(100, 'x'));
    EXPECT_EQ(ReadFile(home / "logs/taskvale-zaza.log"),
              "1970-01-01T00:00:00Z first?second?third *** ***\n1970-01-01T00:00:00Z " +
                  std::string(64, 'x') + "\n");
}

// Only a secret long enough not to be an ordinary word is struck: a short one would strike the
// log's own words and show where it stands.
TEST(DiagnosticsLog, AShortSecretLeavesTheLogsOwnWordsAlone) {
    TempFolder home;
    DiagnosticsLogFile log(home / "logs");
    log.KeepOut("poll");
    log.KeepOut("notific");
    log.KeepOut("Geheim#2024");
    log.Write("poll: 4 notifications");
    log.Write("a line that should never be: Geheim#2024 Geheim%232024");
    const std::string text = ReadFile(home / "logs/taskvale-zaza.log");
    EXPECT_NE(text.find(" poll: 4 notifications\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" a line that should never be: *** ***\n"), std::string::npos) << text;
}

// What another program may leave at the log's name: the log never waits on it, never writes
// through it, sets it aside as it is and says so in its next line.
TEST(DiagnosticsLog, WhatStandsInTheLogsPlaceIsSetAsideAndTheLogGoesOn) {
    TempFolder home;
    const struct {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& victim)> plant;
        fs::file_type type;
        const char* said;
    } cases[] = {
        {"a FIFO", [](const fs::path& log, const fs::path&) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
         fs::file_type::fifo, "a FIFO"},
        {"a link to another file",
         [](const fs::path& log, const fs::path& victim) { fs::create_symlink(victim, log); },
         fs::file_type::symlink, "a symbolic link"},
        {"a dangling link",
         [](const fs::path& log, const fs::path& victim) {
             fs::create_symlink(victim.string() + ".new", log);
         },
         fs::file_type::symlink, "a symbolic link"},
        {"a second name of another file",
         [](const fs::path& log, const fs::path& victim) { fs::create_hard_link(victim, log); },
         fs::file_type::regular, "a file with more than one name"},
        {"a folder", [](const fs::path& log, const fs::path&) { fs::create_directories(log); },
         fs::file_type::directory, "a folder"},
    };
    int tried = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home / ("state-" + std::to_string(tried++));
        const fs::path victim = home / ("Bericht-" + std::to_string(tried) + ".txt");
        WriteFile(victim, "the user's own");
        fs::create_directories(folder);
        c.plant(folder / "taskvale-zaza.log", victim);
        DiagnosticsLogFile log(folder);
        log.Write("start: version 2.0.5");
        log.Write("poll: 1 notifications");

        EXPECT_EQ(ReadFile(victim), "the user's own");
        EXPECT_FALSE(fs::exists(victim.string() + ".new"));
        EXPECT_EQ(fs::symlink_status(folder / "taskvale-zaza.log.set-aside").type(), c.type);
        const std::string text = ReadFile(folder / "taskvale-zaza.log");
        EXPECT_NE(text.find("diagnostics log: taskvale-zaza.log was " + std::string(c.said)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("set aside as taskvale-zaza.log.set-aside\n"), std::string::npos) << text;
        EXPECT_LT(text.find("set aside as"), text.find("start: version 2.0.5")) << "said first, once";
        EXPECT_EQ(text.find("set aside as", text.find("start: version")), std::string::npos);
        EXPECT_NE(text.find("poll: 1 notifications"), std::string::npos);
        EXPECT_EQ(ModeOf(folder / "taskvale-zaza.log"), 0600u);
    }
}

// A FIFO at the log's name, where start-up writes its first line: the program starts, polls,
// and logs the poll; a program that opened it as a plain file would wait there for a reader.
class PlantedLog : public NotificationFixture {};

TEST_F(PlantedLog, AFifoInTheLogsPlaceStopsNeitherStartUpNorThePoll) {
    server.RespondWith([](const std::string&) { return Answer200(List({Note("7", "Hallo")})); });
    const fs::path folder = home / "state/taskvale-zaza";
    fs::create_directories(folder);
    FifoUnblocker fifo(folder / "taskvale-zaza.log", "", FifoUnblocker::CodeOpens::ForWriting);
    DiagnosticsLogFile log(folder);
    ShellServices services = Services();
    services.log = &log;
    services.showBalloon = [](const Balloon&) {};
    auto program = Start(std::move(services));
    program->Poll().Timer1Timer();

    EXPECT_FALSE(fifo.HadToUnblock());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "taskvale-zaza.log.set-aside")));
    const std::string text = ReadFile(folder / "taskvale-zaza.log");
    for (const char* expected : {"diagnostics log: taskvale-zaza.log was a FIFO", "start: version",
                                 "request GET /api/v1/user/notification status=200", "poll: 1 notifications"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// A day of polls every quarter hour through squid with a Basic login, with the service failing
// now and then, the proxy refusing a wrong password once, an import, a mark-read and a save of
// the settings; then "Diagnose speichern…". Neither the key nor the proxy's password, in any of
// the forms a request carries them, nor a notification's text are in the logs or the archive.
class DiagnosticsRedaction : public NotificationFixture {
protected:
    static constexpr const char* kDayKey = "Rk7qT2mZ9xLw4vB1nC8sD5fG3hJ6kP0aQyUeIoWr2tZxCvBnMlKjHgFdSaPoIuYt";
    static constexpr const char* kNotificationText = "Vertraulich: Gehaltsliste Q3 an Frau Berger";
    const std::string password = "Pr0xy:P@ss/w\xC3\xB6rd #1";
};

TEST_F(DiagnosticsRedaction, ADayOfPollsLeavesNoSecretInTheLogOrTheArchive) {
    StoreProtectedKey(kDayKey);
    server.RespondWith([](const std::string& request) {
        if (request.rfind("GET /api/v1/user/notification", 0) == 0)
            return Answer200(List({Note("7", kNotificationText)}));
        if (request.rfind("GET /api/v1/company", 0) == 0)
            return Answer200(R"({"data":[{"id":12,"name":"Alpha"}]})");
        return std::string(
            "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    });
    SquidProxy proxy(server.Port(), SquidProxy::Login::Basic, {{"eva", password}});
    const std::string proxyAddress =
        "http://eva:" + Projectapi::PercentEncode(password) + "@127.0.0.1:" + std::to_string(proxy.Port());
    setenv("https_proxy", proxyAddress.c_str(), 1);

    DiagnosticsLogFile log(home / "state/taskvale-zaza");
    ShellServices services = Services();
    services.log = &log;
    services.showBalloon = [](const Balloon&) {};
    auto program = Start(std::move(services));

    const std::string failed = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    const std::string refused = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";
    for (int quarter = 0; quarter < 96; ++quarter) {
        if (quarter % 10 == 3)
            server.Respond(failed);
        if (quarter % 31 == 5)
            server.Respond(refused);
        if (quarter == 50)
            setenv("https_proxy", ("http://eva:falsch@127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
        program->Poll().Timer1Timer();
        if (quarter == 50)
            setenv("https_proxy", proxyAddress.c_str(), 1);
    }
    WriteFile(home / "Projekt.velta", "<Projekt/>");
    Projectapi::ApiGetCompanies(program->Session());
    Projectapi::ApiUploadFile(program->Session(), "12", (home / "Projekt.velta").string());
    Projectapi::ApiMarkRead(program->Session(), "7");
    program->OpenMenu();
    Find<QPushButton>(program->FormTrayIcon(), "ButtonOK")->click();

    desktop.saveFileName = (home / "Diagnose.tar").string();
    Find<QAction>(program->FormTrayIcon(), "MenuItemDiagnose")->trigger();
    unsetenv("https_proxy");

    std::string logs;
    for (const auto& file : log.Files())
        logs += ReadFile(file);
    const std::string archive = ReadFile(home / "Diagnose.tar");
    // The log and the archive hold what the helpdesk needs.
    for (const std::string& expected :
         {"request GET /api/v1/user/notification status=200 via=proxy 127.0.0.1:" +
              std::to_string(proxy.Port()) + " (from https_proxy), sign-in Basic",
          std::string("status=500 via=proxy"), std::string("failure=EHTTPClient"), std::string("status=401"),
          std::string("failure=EProxyError (HTTP 407)"), std::string("poll: 1 notifications"),
          std::string("request POST /api/v1/project/import/store status=201"), std::string("settings saved")})
        EXPECT_NE(logs.find(expected), std::string::npos) << expected;
    for (const char* expected :
         {"summary.txt", "logs/taskvale-zaza.log", "Taskvale-Zaza " TASKVALE_VERSION_TEXT,
          "proxy source: the environment variable https_proxy", "API key: set"})
        EXPECT_NE(archive.find(expected), std::string::npos) << expected;

    const std::string key = kDayKey;
    const struct {
        const char* what;
        std::string text;
    } secrets[] = {
        {"the key", key},
        {"the key percent-encoded", Projectapi::PercentEncode(key)},
        {"the key in base64", Base64(key)},
        {"the key's first half", key.substr(0, 32)},
        {"the password", password},
        {"the password percent-encoded", Projectapi::PercentEncode(password)},
        {"the password in base64", Base64(password)},
        {"the login as Basic sends it", Base64("eva:" + password)},
        {"the wrong password", "falsch"},
        {"the notification's text", kNotificationText},
        {"a query", "api_token"},
        {"a query", "?"},
    };
    for (const auto& secret : secrets) {
        EXPECT_EQ(logs.find(secret.text), std::string::npos) << secret.what;
        EXPECT_EQ(archive.find(secret.text), std::string::npos) << secret.what;
    }
}

// A proxy's password that is an ordinary word of the log: the log's lines stay as they are,
// and the password goes to the proxy alone.
TEST_F(DiagnosticsRedaction, AShortProxyPasswordLeavesThePollsLineIntact) {
    server.RespondWith([](const std::string&) {
        return Answer200(List({Note("1", "a"), Note("2", "b"), Note("3", "c"), Note("4", "d")}));
    });
    SquidProxy proxy(server.Port(), SquidProxy::Login::Basic, {{"eva", "poll"}});
    setenv("https_proxy", ("http://eva:poll@127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    DiagnosticsLogFile log(home / "state/taskvale-zaza");
    ShellServices services = Services();
    services.log = &log;
    services.showBalloon = [](const Balloon&) {};
    auto program = Start(std::move(services));
    program->Poll().Timer1Timer();
    unsetenv("https_proxy");

    const std::string text = ReadFile(home / "state/taskvale-zaza/taskvale-zaza.log");
    EXPECT_NE(text.find(" poll: 4 notifications\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sign-in Basic"), std::string::npos) << text;
    EXPECT_EQ(text.find("***"), std::string::npos) << text;
    EXPECT_EQ(text.find("eva"), std::string::npos) << text;
    EXPECT_EQ(text.find(Base64("eva:poll")), std::string::npos) << text;
}

} // namespace
