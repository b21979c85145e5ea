#include "ServiceAddress.h"

#include "ServiceError.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#ifndef TASKVALE_DEFAULT_SERVICE_URL
#error "TASKVALE_DEFAULT_SERVICE_URL must name the built-in service address"
#endif

namespace Projectapi {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool IsHostCharacter(char c) {
    return IsUnreserved(static_cast<unsigned char>(c));
}

} // namespace

std::optional<std::string> ServiceAddress::Problem(const std::string& baseAddress) {
    const std::string scheme = "https://";
    if (baseAddress.rfind(scheme, 0) != 0)
        return "not an https:// address";
    const std::string authority = baseAddress.substr(scheme.size());
    if (authority.find('@') != std::string::npos)
        return "it carries a user name or password";
    if (authority.find('/') != std::string::npos)
        return "it has a path (a trailing \"/\" too)";
    if (authority.find('?') != std::string::npos)
        return "it has a query";
    if (authority.find('#') != std::string::npos)
        return "it has a fragment";
    const auto colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    if (host.empty())
        return "it names no host";
    if (!std::all_of(host.begin(), host.end(), IsHostCharacter))
        return "its host is not a plain host name or IPv4 address";
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value == 0 ||
            value > 65535)
            return "its port is not a number from 1 to 65535";
    }
    return std::nullopt;
}

ServiceAddress ServiceAddress::Parse(const std::string& baseAddress) {
    if (Problem(baseAddress))
        throw ServiceError(FailureKind::EHTTPClient, "Invalid service address: \"" + baseAddress + "\"");
    const std::string authority = baseAddress.substr(std::string_view("https://").size());
    const auto colon = authority.find(':');
    ServiceAddress address;
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos)
        address.port = static_cast<unsigned short>(std::stoul(authority.substr(colon + 1)));
    return address;
}

std::string ServiceAddress::HostHeader() const {
    return port == 443 ? host : HostAndPort();
}

std::string ServiceAddress::HostAndPort() const {
    return host + ":" + std::to_string(port);
}

ServiceAddressChoice ChooseServiceAddress(const std::optional<std::string>& policy,
                                          const std::optional<std::string>& preset) {
    if (policy)
        return {*policy, ServiceAddressOrigin::Policy};
    if (const char* configured = std::getenv("TASKVALE_SERVICE_URL"); configured && *configured)
        return {configured, ServiceAddressOrigin::Environment};
    if (preset)
        return {*preset, ServiceAddressOrigin::Preset};
    return {TASKVALE_DEFAULT_SERVICE_URL, ServiceAddressOrigin::BuiltIn};
}

std::string_view OriginText(ServiceAddressOrigin origin) {
    switch (origin) {
    case ServiceAddressOrigin::Policy:
        return "the IT department's policy";
    case ServiceAddressOrigin::Environment:
        return "the environment variable TASKVALE_SERVICE_URL";
    case ServiceAddressOrigin::Preset:
        return "the IT department's preset";
    case ServiceAddressOrigin::BuiltIn:
        break;
    }
    return "the program's build";
}

std::string PercentEncode(const std::string& value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (unsigned char c : value) {
        if (IsUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 0x0F];
        }
    }
    return encoded;
}

} // namespace Projectapi
