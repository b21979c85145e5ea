// A poll that brings 10,000 notifications, from the request to the filled list window,
// beside the request alone and the reading of the answer alone. Prints medians only.
#include "PollBenchWindow.h"

#include "forms/uNotyList.h"
#include "service/Projectapi.h"
#include "service/ServiceAnswers.h"
#include "support/TlsTestServer.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kNotifications = 10000;
constexpr int kRounds = 15;

// Measures elapsed time and not CPU time, so waiting for the server's answer counts.
double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// With 15 rounds this is index 7, the true middle. The list is taken by value and must not be
// empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::string body = NotificationsBody(kNotifications);
    TlsTestServer server;
    server.KeepBodies(false);
    server.RespondWith([answer = Answer200(body)](const std::string&) { return answer; });
    setenv("TASKVALE_SERVICE_URL", server.BaseAddress().c_str(), 1);

    PollBenchWindow window("BenchKey0123456789");
    std::vector<double> request, reading, poll;
    for (int round = 0; round < kRounds; ++round) {
        request.push_back(
            Milliseconds([&] { (void)Projectapi::ApiGetNotifications(window.program->Session()); }));
        reading.push_back(Milliseconds([&] { (void)Projectapi::ReadNotificationsAnswer(body); }));
        poll.push_back(Milliseconds([&] { window.program->Poll().GetNotifications(); }));
        QCoreApplication::processEvents();
        if (DataRows(*Find<QAbstractItemView>(*window.program->NotifyList(), "NotifyGrid")) !=
            kNotifications) {
            std::fprintf(stderr, "shell_poll_bench: the poll did not fill the list\n");
            return 1;
        }
    }

    const double requestMs = Median(request);
    const double pollMs = Median(poll);
    std::printf("poll of %d notifications (%.1f MiB answer), median of %d rounds:\n", kNotifications,
                body.size() / 1048576.0, kRounds);
    std::printf("  request, answer read (ApiGetNotifications) %5.1f ms\n", requestMs);
    std::printf("  of which reading the answer             %8.1f ms\n", Median(reading));
    std::printf("  whole poll, request to filled list      %8.1f ms\n", pollMs);
    std::printf("  the poll adds to the request            %8.1f ms (%.0f%%)\n", pollMs - requestMs,
                100.0 * (pollMs - requestMs) / requestMs);
    return 0;
}
