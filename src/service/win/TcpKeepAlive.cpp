#include "TcpKeepAlive.h"

#include <winsock2.h>
#include <mstcpip.h>

namespace Projectapi {

// SIO_KEEPALIVE_VALS sets the idle time and the interval; the number of probes is the system's
// own (10 since Windows Vista), so a vanished peer is noticed somewhat later than elsewhere.
void EnableKeepAlive(boost::asio::ip::tcp::socket& socket, const KeepAlive& keepAlive) {
    tcp_keepalive values{};
    values.onoff = 1;
    values.keepalivetime = static_cast<ULONG>(std::chrono::milliseconds(keepAlive.idle).count());
    values.keepaliveinterval = static_cast<ULONG>(std::chrono::milliseconds(keepAlive.interval).count());
    DWORD returned = 0;
    ::WSAIoctl(socket.native_handle(), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned,
               nullptr, nullptr);
}

} // namespace Projectapi
