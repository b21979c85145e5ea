// Peak memory of reading a large notifications answer, the poll's reading of every notification
// included, as a multiple of the answer's size: 10,000 notifications, and answers of 30 and 17 MiB
// framed by their length, by the chunked coding and by the end of the connection. The reading runs in a
// process of its own (answer_memory_client) against the local TLS test server. Prints figures only.
#include "PollBenchWindow.h"

#include "support/TlsTestServer.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

const std::string kKey = "BenchKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU";

std::string Chunked(const std::string& body) {
    constexpr std::size_t kChunk = 16 * 1024;
    std::ostringstream answer;
    answer << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        const std::string piece = body.substr(at, kChunk);
        answer << std::hex << piece.size() << "\r\n" << piece << "\r\n";
    }
    answer << "0\r\n\r\n";
    return answer.str();
}

// Notifications until the body reaches `bytes`.
std::string BodyOfAbout(std::size_t bytes) {
    const std::size_t perNotification = NotificationsBody(2).size() - NotificationsBody(1).size();
    return NotificationsBody(static_cast<int>(bytes / perNotification));
}

void Measure(const char* name, std::size_t body, const std::string& rawAnswer) {
    TlsTestServer server;
    server.KeepBodies(false);
    server.Respond(Answer200(NotificationsBody(1)));
    server.RespondWith([&rawAnswer](const std::string&) { return rawAnswer; });
    setenv("TASKVALE_SERVICE_URL", server.BaseAddress().c_str(), 1);

    const std::string command = std::string(ANSWER_MEMORY_CLIENT) + " " + kKey;
    FILE* client = popen(command.c_str(), "r");
    unsigned long long notifications = 0, text = 0;
    long long peak = 0;
    const int read = client ? std::fscanf(client, "%lld %llu %llu", &peak, &notifications, &text) : 0;
    const int status = client ? pclose(client) : -1;
    if (read != 3 || status != 0) {
        std::printf("  %-34s failed (exit %d)\n", name, status);
        return;
    }
    std::printf("  %-34s %9.2f MiB body, %7llu notifications, peak +%8.2f MiB = %4.2f x body\n", name,
                body / 1048576.0, notifications, peak / 1048576.0, static_cast<double>(peak) / body);
}

} // namespace

int main() {
    std::printf("peak resident memory of a poll's reading of its answer (request and every notification):\n");
    const std::string tenThousand = NotificationsBody(10'000);
    Measure("10,000 notifications", tenThousand.size(), Answer200(tenThousand));
    // 30 MiB near the bound, and 17 MiB just past the step where a body that doubled its room
    // would hold its old 16 MiB and the new 32 MiB at once.
    for (const std::size_t mib : {30, 17}) {
        const std::string body = BodyOfAbout(mib * 1024 * 1024);
        const std::string size = std::to_string(mib) + " MiB, ";
        Measure((size + "Content-Length").c_str(), body.size(), Answer200(body));
        Measure((size + "chunked").c_str(), body.size(), Chunked(body));
        Measure((size + "until the server closes").c_str(), body.size(),
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + body);
    }
    return 0;
}
