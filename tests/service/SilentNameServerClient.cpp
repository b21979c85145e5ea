// One request of the program on a machine whose name servers take every question and answer
// none. Run inside user, network and mount namespaces of its own (unshare --user
// --map-root-user --net --mount), where it may bring up the loopback interface, listen on port
// 53 and put its own resolver configuration in the place of /etc/resolv.conf:
//
//   silent-name-server-client CONNECT_MS BASE_ADDRESS NAME_SERVERS [SEARCH_DOMAIN...]
//
// NAME_SERVERS name servers listen on 127.0.0.1, 127.0.0.2, ... and never answer; the
// resolver's configuration asks for 30 s per question and five tries each, so that a lookup
// left to itself would take minutes. Prints "failure KIND MESSAGE" or "answered", and on
// stderr how long the request took; status 2 when the machine could not be set up.
#include "service/Projectapi.h"
#include "service/RequestBounds.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "cannot set up the silent name servers: %s: %s\n", what, std::strerror(errno));
    return 2;
}

bool BringUpLoopback() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0)
        close(fd);
    return up;
}

// Takes questions on port 53 and leaves them unread; the socket stays open until the end.
bool ListenSilently(const std::string& address) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(53);
    return fd >= 0 && inet_pton(AF_INET, address.c_str(), &where.sin_addr) == 1 &&
           bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CONNECT_MS BASE_ADDRESS NAME_SERVERS [SEARCH_DOMAIN...]\n", argv[0]);
        return 2;
    }
    if (!BringUpLoopback())
        return Fail("loopback");
    std::string configuration;
    for (int server = 1; server <= std::atoi(argv[3]); ++server) {
        const std::string address = "127.0.0." + std::to_string(server);
        if (!ListenSilently(address))
            return Fail(address.c_str());
        configuration += "nameserver " + address + "\n";
    }
    if (argc > 4) {
        configuration += "search";
        for (int domain = 4; domain < argc; ++domain)
            configuration += std::string(" ") + argv[domain];
        configuration += "\n";
    }
    configuration += "options timeout:30 attempts:5\n";
    char file[] = "/tmp/silent-resolv-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0 ||
        write(fd, configuration.data(), configuration.size()) != static_cast<ssize_t>(configuration.size()))
        return Fail("resolver configuration");
    close(fd);
    const bool mounted = mount(file, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    unlink(file);
    if (!mounted)
        return Fail("/etc/resolv.conf");

    Projectapi::RequestBounds bounds;
    bounds.connect = std::chrono::milliseconds(std::atoi(argv[1]));
    Projectapi::SetRequestBoundsForTesting(bounds);
    Projectapi::ApiSession session(argv[2]);
    session.SetApiKey("Key123abc");
    const auto started = std::chrono::steady_clock::now();
    const auto reply = Projectapi::ApiGetNotifications(session);
    const auto took = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "the request took %lld ms\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    if (reply.failure)
        std::printf("failure %s %s\n", std::string(Projectapi::KindName(reply.failure->kind)).c_str(),
                    reply.failure->message.c_str());
    else
        std::printf("answered\n");
    return 0;
}
