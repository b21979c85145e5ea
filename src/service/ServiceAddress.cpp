#include "ServiceAddress.h"

#include "ServiceError.h"

#include <algorithm>
#include <charconv>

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

ServiceAddress ServiceAddress::Parse(const std::string& baseAddress) {
    const std::string scheme = "https://";
    auto invalid = [&] {
        return ServiceError(FailureKind::EHTTPClient, "Invalid service address: \"" + baseAddress + "\"");
    };
    if (baseAddress.rfind(scheme, 0) != 0)
        throw invalid();
    const std::string authority = baseAddress.substr(scheme.size());
    const auto colon = authority.find(':');
    ServiceAddress address;
    address.host = authority.substr(0, colon);
    if (address.host.empty() || !std::all_of(address.host.begin(), address.host.end(), IsHostCharacter))
        throw invalid();
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value == 0 ||
            value > 65535)
            throw invalid();
        address.port = static_cast<unsigned short>(value);
    }
    return address;
}

std::string ServiceAddress::HostHeader() const {
    return port == 443 ? host : HostAndPort();
}

std::string ServiceAddress::HostAndPort() const {
    return host + ":" + std::to_string(port);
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
