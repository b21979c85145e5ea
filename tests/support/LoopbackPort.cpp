/*
 * Picks and probes ports with short-lived blocking sockets, which close on return.
 */
#include "LoopbackPort.h"

#include <boost/asio/ip/tcp.hpp>

namespace testsupport {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

unsigned short FreeLoopbackPort() {
    asio::io_context io;
    // Port 0 lets the system choose; the number is free again once probe is destroyed.
    tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

bool LoopbackAccepts(unsigned short port) {
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    return !ec;
}

} // namespace testsupport
