#include "support/TempFolder.h"
#include "support/TlsTestServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <optional>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kApiKey = "key-from-settings-ini-4711";
// The length is passed because the zero byte would otherwise end the string there. That zero, the
// 0xFF, which is not valid in UTF-8, and the CR LF would show up an upload that handled the file
// as text.
const std::string kImportBytes =
    std::string("<?xml version=\"1.0\"?>\r\n<projekt name=\"Brücke\">\0\xff</projekt>\n", 55);

std::string HttpAnswer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

long long MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Reads the path as UTF-8, so other bytes would be replaced on the way; the import file's path is
// therefore not passed through here.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

struct ImportName {
    const char* name;
    std::string fileName;
    std::string sentName; // in the part header
};

void PrintTo(const ImportName& c, std::ostream* out) {
    *out << c.name;
}

class ImportRunProcess : public testing::TestWithParam<ImportName> {};

// The installed program started by an exporting program: "taskvale-zaza -tevraxml FILE",
// with the key in settings.ini beside it and one company to import into.
TEST_P(ImportRunProcess, SendsTheFileToTheOnlyCompanyAndEndsByItself) {
    TlsTestServer server;
    std::mutex timesMutex; // the answers run on the server's thread
    std::optional<Clock::time_point> companiesAsked, uploadAnswered;
    server.RespondWith([&](const std::string& request) {
        const std::lock_guard lock(timesMutex);
        if (request.rfind("GET /api/v1/company?", 0) == 0) {
            companiesAsked = Clock::now();
            return HttpAnswer(200, R"({"data":[{"id":12,"name":"Brevant GmbH"}]})");
        }
        uploadAnswered = Clock::now();
        return HttpAnswer(
            201, R"({"id":77,"company_id":12,"links":{"web":{"self":"https://harbolt.example/p/77"}}})");
    });

    TempFolder folder;
    const fs::path program = folder / "Programme" / "taskvale-zaza";
    fs::create_directories(program.parent_path());
    fs::copy_file(TASKVALE_EXECUTABLE, program);
    WriteFile(program.parent_path() / "settings.ini", "[Anwender]\nAPI=" + kApiKey + "\n");
    const fs::path importFile = folder / "Export" / GetParam().fileName;
    WriteFile(importFile, kImportBytes);
    const fs::path runtime = folder / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", Q(folder / "home"));
    environment.insert("XDG_CONFIG_HOME", Q(folder / "home" / ".config"));
    environment.insert("XDG_DATA_HOME", Q(folder / "home" / ".local" / "share"));
    environment.insert("XDG_RUNTIME_DIR", Q(runtime));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TASKVALE_SERVICE_URL", QString::fromStdString(server.BaseAddress()));
    environment.insert("SSL_CERT_FILE", QString::fromStdString(server.CaFile()));

    QProcess process;
    process.setProcessEnvironment(environment);
    // A program that hangs ends with the test, however the test ends.
    const pid_t test = getpid();
    process.setChildProcessModifier([test] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != test)
            _exit(127);
    });
    // Started through a shell script that holds the path's bytes as they are, whatever their
    // encoding: QProcess would pass its arguments through QString.
    const fs::path starter = folder / "start-import.sh";
    WriteFile(starter,
              "#!/bin/sh\nexec '" + program.string() + "' -tevraxml '" + importFile.string() + "'\n");
    fs::permissions(starter, fs::perms::owner_all);
    process.start(Q(starter), {});
    ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    // Far beyond the five seconds of countdown and four of closing: only a program that
    // hangs (a message box nobody closes) gets here.
    const bool ended = process.waitForFinished(90000);
    const Clock::time_point endedAt = Clock::now();
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program did not end by itself\n"
                       << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /api/v1/company?api_token=" + kApiKey + " HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(
        requests[1].rfind("POST /api/v1/project/import/store?company_id=12&file_type=VELTA.prime&api_token=" +
                              kApiKey + " HTTP/1.1\r\n",
                          0),
        0u);
    EXPECT_NE(requests[1].find("filename=\"" + GetParam().sentName + "\"\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\n\r\n" + kImportBytes + "\r\n--"), std::string::npos)
        << "the file's exact bytes";

    const std::lock_guard lock(timesMutex);
    ASSERT_TRUE(companiesAsked && uploadAnswered);
    std::cout << "upload " << MillisecondsBetween(*companiesAsked, *uploadAnswered)
              << " ms after the company request (countdown of five ticks); exit "
              << MillisecondsBetween(*uploadAnswered, endedAt) << " ms after the upload (four ticks)\n";
}

// The literals are split because "c" is a hex digit: "\xFCc" would be read as one escape. The lone
// Latin-1 byte FC is not valid UTF-8, so the part header is expected to carry EF BF BD, which is
// U+FFFD, in its place.
INSTANTIATE_TEST_SUITE_P(
    , ImportRunProcess,
    testing::Values(ImportName{"Utf8Name", "Projekt.velta", "Projekt.velta"},
                    // A Latin-1 name from an older exporting program: read by its real name.
                    ImportName{"NameNotInUtf8",
                               "Projekt Br\xFC"
                               "cke.velta",
                               "Projekt Br\xEF\xBF\xBD"
                               "cke.velta"}),
    [](const testing::TestParamInfo<ImportName>& info) { return std::string(info.param.name); });

} // namespace
