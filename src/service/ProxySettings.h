#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Projectapi {

// An HTTP proxy that requests to the service go through, as a CONNECT tunnel.
struct ProxyServer {
    std::string host;
    unsigned short port = 80;
    // Percent-decoded from the proxy's address; sent as "Proxy-Authorization: Basic".
    std::optional<std::string> user;
    std::string password;
    // Where the proxy was named ("https_proxy", "the Windows proxy settings", ...), so that a
    // failure at the proxy tells where to look.
    std::string origin;

    // "host:port", as failure messages name the proxy; never the credentials.
    std::string HostAndPort() const;
    // "http://host:port": the scheme, host and port that a Basic sign-in is bound to.
    std::string Address() const;
};

// Proxy addresses that the IT department set (policies and presets of the program): a fixed one
// comes before every other source, a preset one stands where nothing else names a proxy. Empty
// when not set.
struct AdministeredProxy {
    std::string fixed;
    std::string preset;
};
constexpr const char* kPolicyProxyOrigin = "the IT department's policy";
constexpr const char* kPresetProxyOrigin = "the IT department's preset";

// A proxy's address as the environment or the system writes it: "[http://][user[:password]@]
// host[:port][/]", where host may be "[IPv6]" and the port defaults to 80. The credentials reach
// up to the last "@" and are percent-decoded. Any other scheme (https://, socks5://, ...) or a
// malformed address fails with kind "EProxyError", naming `origin` and the host part alone:
// nothing that stands before the "@" is ever in the message.
ProxyServer ParseProxyAddress(const std::string& address, const std::string& origin);

// Whether a no_proxy list exempts `host:port`: entries separated by commas or blanks; "*" exempts
// every host; "name" and ".name" (or "*.name") exempt the name and its subdomains; an IP address
// exempts that address, and "address/bits" its network; "entry:port" only that port. Names
// compare without regard to case and to a trailing dot.
bool NoProxyExempts(const std::string& noProxy, const std::string& host, unsigned short port);

// The environment's choice for an https:// request to `host:port`, following the conventions of
// command-line tools: https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY, the first that is set and
// not empty; no_proxy (or NO_PROXY) exempts hosts. Nothing set: std::nullopt. Set: the proxy, or
// an empty ProxyServer (no host) for a direct connection that no_proxy asks for.
std::optional<ProxyServer> ProxyFromEnvironment(const std::string& host, unsigned short port);

// The same with variables from `variable` (empty when unset) instead of the process environment.
std::optional<ProxyServer> ProxyFromVariables(const std::function<std::string(const char* name)>& variable,
                                              const std::string& host, unsigned short port);

} // namespace Projectapi
