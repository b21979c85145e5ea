#pragma once

#include <string>

namespace Projectapi {

// The service's base address, "https://host" or "https://host:port".
struct ServiceAddress {
    std::string host;
    unsigned short port = 443;

    // Fails with kind "EHTTPClient" for anything but the two forms above.
    static ServiceAddress Parse(const std::string& baseAddress);

    // "host", or "host:port" for a port other than 443, as HTTP/1.1 wants it in "Host".
    std::string HostHeader() const;
    // "host:port", as failure messages name the peer.
    std::string HostAndPort() const;
};

// A caller's value as a URL component: letters, digits, "-", ".", "_" and "~" stay, every other
// byte becomes "%" and two upper-case hexadecimal digits.
std::string PercentEncode(const std::string& value);

} // namespace Projectapi
