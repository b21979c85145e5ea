/*
 * Sets the keep-alive options on the socket's descriptor, each in a call of its own, so that one
 * the system refuses does not stop the others.
 */
#include "TcpKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace Projectapi {

void EnableKeepAlive(boost::asio::ip::tcp::socket& socket, const KeepAlive& keepAlive) {
    const int fd = socket.native_handle();
    const int on = 1;
    // The kernel takes both times as an int number of seconds.
    const int idle = static_cast<int>(keepAlive.idle.count());
    const int interval = static_cast<int>(keepAlive.interval.count());
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keepAlive.probes, sizeof keepAlive.probes);
}

} // namespace Projectapi
