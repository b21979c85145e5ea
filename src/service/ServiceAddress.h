#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Projectapi {

// The service's base address, "https://host" or "https://host:port".
struct ServiceAddress {
    std::string host;
    unsigned short port = 443;

    // Fails with kind "EHTTPClient" for anything but the two forms above.
    static ServiceAddress Parse(const std::string& baseAddress);
    // Why `baseAddress` is not of the two forms ("it has a path", ...), for a log line that
    // does not quote it; nothing when it is.
    static std::optional<std::string> Problem(const std::string& baseAddress);

    // "host", or "host:port" for a port other than 443, as HTTP/1.1 wants it in "Host".
    std::string HostHeader() const;
    // "host:port", as failure messages name the peer.
    std::string HostAndPort() const;
};

// Where the service's address in force comes from, in the order that decides.
enum class ServiceAddressOrigin {
    Policy,      // the IT department fixed it
    Environment, // TASKVALE_SERVICE_URL, for development and tests
    Preset,      // the IT department's default for the machine
    BuiltIn,     // the build's address
};
struct ServiceAddressChoice {
    std::string address;
    ServiceAddressOrigin origin = ServiceAddressOrigin::BuiltIn;
};

// The policy's address, else TASKVALE_SERVICE_URL when it is set and not empty, else the preset's,
// else the address built in. The policy and the preset are checked (Problem) by their reader.
ServiceAddressChoice ChooseServiceAddress(const std::optional<std::string>& policy,
                                          const std::optional<std::string>& preset);
// "the IT department's policy", ... "the program's build", for the diagnostics' summary.
std::string_view OriginText(ServiceAddressOrigin origin);

// A caller's value as a URL component: letters, digits, "-", ".", "_" and "~" stay, every other
// byte becomes "%" and two upper-case hexadecimal digits.
std::string PercentEncode(const std::string& value);

} // namespace Projectapi
