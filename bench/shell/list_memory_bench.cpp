// Peak memory and the GUI thread's busy time for a long list near the answer bound of 32 MiB:
// 30 MiB of tiny companies into the upload dialog, and 30 MiB of tiny notifications through the
// poll into the list window, each as a multiple of the answer's size. The list is made in a
// process of its own (list_memory_client) against the local TLS test server. Prints figures only.
#include "PollBenchWindow.h"

#include "support/TlsTestServer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kKey = "BenchKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU";
constexpr std::size_t kBodyBytes = 30 * 1024 * 1024;

// The smallest items the service could send: a number and a one-letter text.
std::string TinyCompanies(std::size_t bytes) {
    std::string body = R"({"data":[)";
    for (int id = 1; body.size() < bytes; ++id)
        body += (id > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(id) + R"(,"name":"x"})";
    return body + "]}";
}

std::string TinyNotifications(std::size_t bytes) {
    std::string body = R"({"data":[)";
    for (int id = 1; body.size() < bytes; ++id)
        body += (id > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(id) +
                R"(,"updated_at":"2024-03-01T10:15","data":{"message":"m","link":"l"}})";
    return body + "]}";
}

void Measure(const char* name, const char* mode, const std::string& body) {
    TlsTestServer server;
    server.KeepBodies(false);
    server.Respond(Answer200(NotificationsBody(1)));
    server.RespondWith([answer = Answer200(body)](const std::string&) { return answer; });
    setenv("TASKVALE_SERVICE_URL", server.BaseAddress().c_str(), 1);

    const std::string command = std::string(LIST_MEMORY_CLIENT) + " " + mode + " " + kKey;
    FILE* client = popen(command.c_str(), "r");
    long long rows = 0, peak = 0;
    double busyMs = 0;
    const int read = client ? std::fscanf(client, "%lld %lld %lf", &rows, &peak, &busyMs) : 0;
    const int status = client ? pclose(client) : -1;
    if (read != 3 || status != 0) {
        std::printf("  %-40s failed (exit %d)\n", name, status);
        return;
    }
    std::printf(
        "  %-40s %6.2f MiB body, %8lld rows, peak +%7.2f MiB = %4.2f x body, GUI thread busy %6.0f ms\n",
        name, body.size() / 1048576.0, rows, peak / 1048576.0, static_cast<double>(peak) / body.size(),
        busyMs);
}

} // namespace

int main() {
    std::printf("a long list from the service into its window (request, reading, rows, first paint):\n");
    Measure("companies into the upload dialog", "companies", TinyCompanies(kBodyBytes));
    Measure("notifications into the list window", "notifications", TinyNotifications(kBodyBytes));
    return 0;
}
