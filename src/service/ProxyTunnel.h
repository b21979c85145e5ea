#pragma once

#include "ProxySettings.h"
#include "ServiceError.h"

#include <cstddef>
#include <string>
#include <string_view>

// The words of a CONNECT tunnel through an HTTP proxy; HttpsClient does the I/O.
namespace Projectapi::ProxyTunnel {

// The head of a proxy's answer to CONNECT is refused beyond this; proxies answer in a few
// hundred bytes, error pages follow the head and are never read.
inline constexpr std::size_t kMaxAnswerHeadBytes = 64 * 1024;

// "CONNECT host:port HTTP/1.1", "Host", and "Proxy-Authorization: Basic" when the proxy's address
// carries credentials (user ":" password, as UTF-8, in base64).
std::string Request(const ProxyServer& proxy, const std::string& target);

// Where the answer's head ends (just past its empty line) within `received`, or npos.
std::size_t HeadEnd(std::string_view received);

// Reads the head of the proxy's answer. A 2xx status opens the tunnel; anything else, or a head
// that is not HTTP, is a ServiceError of kind "EProxyError" whose message names the proxy
// (host:port and where it was named), its status code with the code's standard reason phrase
// when the proxy sent that one, and, for 407, what sign-in it asked for; nothing else the proxy
// wrote. Its status() is the proxy's status (0 for no valid status line).
void CheckAnswer(std::string_view head, const ProxyServer& proxy, const std::string& target);

// The proxy's host name could not be resolved, could not be reached, did not answer in time or
// broke the connection before the tunnel was open.
ServiceError Unresolvable(const ProxyServer& proxy);
ServiceError Unreachable(const ProxyServer& proxy);
ServiceError NoAnswer(const ProxyServer& proxy, const std::string& target);
// The answer's head went beyond kMaxAnswerHeadBytes, or bytes followed a 2xx head before the
// tunnel had carried any.
ServiceError BadAnswer(const ProxyServer& proxy, const std::string& what);

} // namespace Projectapi::ProxyTunnel
