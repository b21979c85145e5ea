#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Projectapi {

// The addresses of `host`, or nothing when the name is unknown, the lookup failed, or no answer
// came by `deadline`. The system's lookup (getaddrinfo) cannot be cancelled and waits as long as
// the resolver's configuration says, a minute and more with name servers that do not answer; so
// it runs on a thread of its own, which the request leaves behind at its deadline. A literal
// address needs no lookup.
std::optional<std::vector<boost::asio::ip::tcp::endpoint>>
LookUpHost(const std::string& host, unsigned short port, std::chrono::steady_clock::time_point deadline);

// Lookups left behind still hold a thread each until the resolver gives up; while this many
// run, a further one fails at once, so that a dead name server cannot pile up threads.
inline constexpr int kMaxPendingLookups = 4;

} // namespace Projectapi
