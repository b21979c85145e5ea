// Runs in a network namespace of the test's own (unshare --net): watches the kernel's network
// changes as the program does, makes changes with `ip`, and prints for each whether the watch
// took it for a returning network: "<step> returned" or "<step> quiet".
#include "platform/posix/NetlinkNetworkWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// What `ip` changed is with the watch's socket once `ip` has ended; the loop reads it.
void LetTheWatchRead() {
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    platform::NetlinkNetworkWatch watch;
    if (!watch.Listening()) {
        std::puts("no netlink socket");
        return 2;
    }
    int returned = 0;
    watch.OnNetworkReturned = [&] { ++returned; };
    const QDeadlineTimer deadline(10000);
    while (!watch.Ready() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!watch.Ready()) {
        std::puts("what the machine has was not read");
        return 2;
    }
    const struct {
        const char* step;
        const char* command;
    } steps[] = {
        {"loopback-up", "ip link set lo up"},
        {"pair-made", "ip link add tz0 type veth peer name tz1"},
        {"up-without-carrier", "ip link set tz0 up"},
        {"address", "ip addr add 10.77.0.1/24 dev tz0"},
        {"carrier", "ip link set tz1 up"},
        {"address-gone", "ip addr del 10.77.0.1/24 dev tz0"},
        {"address-back", "ip addr add 10.77.0.1/24 dev tz0"},
        {"default-route", "ip route add default via 10.77.0.2 dev tz0"},
        {"carrier-lost", "ip link set tz1 down"},
        {"carrier-back", "ip link set tz1 up"},
    };
    for (const auto& step : steps) {
        const int before = returned;
        if (std::system(step.command) != 0) {
            std::printf("%s failed\n", step.step);
            return 2;
        }
        LetTheWatchRead();
        std::printf("%s %s\n", step.step, returned > before ? "returned" : "quiet");
    }
    return 0;
}
