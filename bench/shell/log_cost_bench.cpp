// What the diagnostics log costs: one line on its own (rotation at 1 MiB included), and a poll
// of one notification against the local TLS server with and without the log. Prints medians.
#include "PollBenchWindow.h"

#include "shell/DiagnosticsLogFile.h"
#include "support/TlsTestServer.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLines = 200000;
constexpr int kPolls = 300;

using Clock = std::chrono::steady_clock;

// Works on a copy, so the caller's list stays in measuring order. For 300 polls it returns index
// 150, the upper of the two middle values; an empty list is not allowed.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TempFolder folder;
    DiagnosticsLogFile log(folder / "logs");
    log.KeepOut("BenchKey0123456789");
    const std::string line =
        "request GET /api/v1/user/notification status=200 via=proxy proxy.corp.example:3128 "
        "(from https_proxy), sign-in Basic";
    const auto linesStart = Clock::now();
    for (int i = 0; i < kLines; ++i)
        log.Write(line);
    const double perLineUs =
        std::chrono::duration<double, std::micro>(Clock::now() - linesStart).count() / kLines;

    const std::string body =
        R"({"data":[{"id":1,"updated_at":"2024-03-01T10:15:42.000000Z","data":{"message":"Hallo","link":"https://harbolt.example/t/1"}}],"meta":{"total":1}})";
    TlsTestServer server;
    server.RespondWith([body](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    });
    setenv("TASKVALE_SERVICE_URL", server.BaseAddress().c_str(), 1);
    PollBenchWindow window("BenchKey0123456789");
    std::vector<double> without, with;
    for (int i = 0; i < kPolls; ++i) {
        for (auto* sink :
             {static_cast<Projectapi::ActivityLog*>(nullptr), static_cast<Projectapi::ActivityLog*>(&log)}) {
            window.program->Session().SetLog(sink);
            const auto start = Clock::now();
            window.program->Poll().GetNotifications();
            (sink ? with : without)
                .push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::printf("diagnostics log, %d lines of %zu bytes (rotated at 1 MiB, 3 files): %.2f us per line\n",
                kLines, line.size() + 21, perLineUs);
    std::printf("poll of one notification over TLS on loopback, median of %d:\n", kPolls);
    std::printf("  without the log %7.3f ms\n", Median(without));
    std::printf("  with the log    %7.3f ms (2 lines per poll)\n", Median(with));
    return 0;
}
