#pragma once

#include "RequestBounds.h"

#include <boost/asio/ip/tcp.hpp>

namespace Projectapi {

// Turns on TCP keep-alive probes with the given timing, as near as the system allows. A socket
// that refuses them works on without; the request's own bounds still hold.
void EnableKeepAlive(boost::asio::ip::tcp::socket& socket, const KeepAlive& keepAlive);

} // namespace Projectapi
