// 10,000 polls in one process against the local TLS test server, called directly rather than
// by the timer; prints the resident memory after 100 and after 10,000 polls. The server runs in
// a child process so that what it records does not count here.
#include "PollBenchWindow.h"
#include "support/ProcessMemory.h"

#include "forms/uNotyList.h"
#include "support/TlsTestServer.h"

#include <QApplication>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPolls = 10000;
constexpr int kNotificationsPerPoll = 20;

// What the parent keeps of the child: its process id for the final wait, the pipe end that holds
// it open, and the two values it reported.
struct ServerProcess {
    pid_t pid = -1;
    int keepAlive = -1; // the server lives until this end of the pipe is closed
    std::string baseAddress;
    std::string caFile;
};

// Two pipes join the processes. The first carries the server's address and certificate path to the
// parent; nothing is ever written to the second, whose end of file tells the child to stop.
ServerProcess StartServerProcess() {
    int address[2], alive[2];
    if (pipe(address) != 0 || pipe(alive) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(address[0]);
        // If the child kept its copy of this write end, its own read below would never see end of
        // file.
        close(alive[1]);
        {
            // The inner block destroys the server before std::exit, which does not run the
            // destructors of local objects.
            TlsTestServer server;
            server.KeepBodies(false);
            server.RespondWith([answer = Answer200(NotificationsBody(kNotificationsPerPoll))](
                                   const std::string&) { return answer; });
            const std::string line = server.BaseAddress() + "\n" + server.CaFile() + "\n";
            if (write(address[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                std::exit(1);
            close(address[1]);
            char byte;
            // Blocks until the parent closes its end, which also happens when the parent dies, so
            // the child does not outlive it.
            while (read(alive[0], &byte, 1) > 0) {
            }
        }
        std::exit(0);
    }
    // The parent must drop its copy of the write end, or the read loop below would wait forever.
    close(address[1]);
    close(alive[0]);
    std::string received;
    char buffer[512];
    // A pipe may deliver the text in pieces, so reading goes on until the child has closed its
    // end.
    for (ssize_t n; (n = read(address[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    close(address[0]);
    // When the child ended without writing, nothing is found, the address becomes empty, and main
    // stops on that.
    const auto newline = received.find('\n');
    ServerProcess server{pid, alive[1], received.substr(0, newline), {}};
    // For "A\nB\n" the line ends are at 1 and 3, so the second value starts at 2 and has the
    // length 3 - 1 - 1 = 1.
    server.caFile = received.substr(newline + 1, received.find('\n', newline + 1) - newline - 1);
    return server;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Forked before Qt or OpenSSL start any thread.
    const ServerProcess server = StartServerProcess();
    if (server.baseAddress.empty()) {
        std::fprintf(stderr, "shell_poll_soak: the server did not start\n");
        return 1;
    }
    setenv("TASKVALE_SERVICE_URL", server.baseAddress.c_str(), 1);
    setenv("SSL_CERT_FILE", server.caFile.c_str(), 1);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PollBenchWindow window("BenchKey0123456789");

    long after100 = 0;
    for (int poll = 1; poll <= kPolls; ++poll) {
        window.program->Poll().Timer1Timer();
        // No event loop runs here, so events posted by the poll are handled now instead of piling
        // up and counting as growth.
        QCoreApplication::processEvents();
        // The baseline is taken after 100 polls, so that what is allocated once at the beginning
        // does not count as growth.
        if (poll == 100)
            after100 = ResidentKiB();
        if (poll % 1000 == 0)
            std::printf("  after %5d polls: %6ld KiB resident\n", poll, ResidentKiB());
    }
    const long after10000 = ResidentKiB();
    // Each poll brings 20 notifications, so 20 rows at the end show that the list was replaced and
    // not added to.
    const int rows = DataRows(*Find<QAbstractItemView>(*window.program->NotifyList(), "NotifyGrid"));
    const bool clean = window.desktop.errorReports.empty() && window.desktop.messages.empty() &&
                       rows == kNotificationsPerPoll;

    // Closing comes before waiting: the child leaves its read only then, and waitpid would
    // otherwise block.
    close(server.keepAlive);
    waitpid(server.pid, nullptr, 0);

    std::printf("soak of %d polls of %d notifications each:\n", kPolls, kNotificationsPerPoll);
    std::printf("  resident after   100 polls: %6ld KiB\n", after100);
    std::printf("  resident after %5d polls: %6ld KiB\n", kPolls, after10000);
    std::printf("  growth: %ld KiB (goal: at most 2048 KiB)\n", after10000 - after100);
    if (!clean) {
        std::fprintf(stderr, "shell_poll_soak: polls failed (%zu error reports, %d rows)\n",
                     window.desktop.errorReports.size(), rows);
        return 1;
    }
    return 0;
}
