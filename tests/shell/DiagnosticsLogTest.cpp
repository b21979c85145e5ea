// The diagnostics log: rotated at its bound, readable by its user alone, and holding no secret
// after a day of polls through a proxy that wants a login, with failures, an import and a save,
// nor in the archive of "Diagnose speichern…".
#include "NotificationFixture.h"

#include "service/Projectapi.h"
#include "service/ServiceAddress.h"
#include "shell/DiagnosticsLogFile.h"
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

} // namespace
