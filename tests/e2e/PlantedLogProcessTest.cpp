// The built program, started as a user's session starts it, with a FIFO where its diagnostics
// log goes (as another program of the user, or a prank, could leave it): it starts and polls,
// the FIFO goes aside and the log says so.
#include "support/FifoUnblocker.h"
#include "support/TempFolder.h"
#include "support/TlsTestServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

TEST(PlantedLogProcess, AFifoInTheLogsPlaceNeitherStopsTheProgramNorItsPoll) {
    TlsTestServer server;
    server.RespondWith([](const std::string&) {
        const std::string body = R"({"data":[]})";
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    });
    TempFolder folder;
    const fs::path program = folder / "Programme" / "taskvale-zaza";
    fs::create_directories(program.parent_path());
    fs::copy_file(TASKVALE_EXECUTABLE, program);
    WriteFile(program.parent_path() / "settings.ini", "[Anwender]\nAPI=key-from-settings-ini-4711\n");
    const fs::path logs = folder / "home" / ".local" / "state" / "taskvale-zaza";
    fs::create_directories(logs);
    fs::permissions(logs, fs::perms::owner_all);
    FifoUnblocker fifo(logs / "taskvale-zaza.log", "", FifoUnblocker::CodeOpens::ForWriting);
    const fs::path runtime = folder / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", Q(folder / "home"));
    environment.insert("XDG_CONFIG_HOME", Q(folder / "home" / ".config"));
    environment.insert("XDG_DATA_HOME", Q(folder / "home" / ".local" / "share"));
    environment.remove("XDG_STATE_HOME");
    environment.insert("XDG_RUNTIME_DIR", Q(runtime));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TASKVALE_SERVICE_URL", QString::fromStdString(server.BaseAddress()));
    environment.insert("SSL_CERT_FILE", QString::fromStdString(server.CaFile()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Q(program), {});
    ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();

    // The first poll comes 10 s after the start, and its line once the answer is read; only a
    // program that hangs takes a minute.
    const std::string polledLine = "request GET /api/v1/user/notification status=200";
    const auto logged = [&] {
        std::error_code ignored;
        return fs::is_regular_file(logs / "taskvale-zaza.log", ignored) &&
               ReadFile(logs / "taskvale-zaza.log").find(polledLine) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!logged() && std::chrono::steady_clock::now() < deadline && process.state() == QProcess::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool polled = !server.Requests().empty();
    process.kill();
    process.waitForFinished();

    EXPECT_TRUE(polled) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(fifo.HadToUnblock()) << "the program waited for a reader of the FIFO";
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(logs / "taskvale-zaza.log.set-aside")));
    const std::string log = ReadFile(logs / "taskvale-zaza.log");
    EXPECT_NE(log.find("diagnostics log: taskvale-zaza.log was a FIFO"), std::string::npos) << log;
    EXPECT_NE(log.find(polledLine), std::string::npos) << log;
}

} // namespace
