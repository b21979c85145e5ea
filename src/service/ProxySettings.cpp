#include "ProxySettings.h"

#include "AsciiText.h"
#include "ServiceError.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace Projectapi {

namespace {

namespace ip = boost::asio::ip;

// A host part longer than any host name is cut in messages.
constexpr std::size_t kMaxShownHost = 255;

// Takes blanks and line ends off both ends; a text of nothing else gives an empty one. For "  a b
// " the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters stay.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Accepts 1 to 65535 in plain digits. The end pointer must reach the end of the text, which
// rejects "80a"; "+80" and "-1" fail at their sign, "70000" at the range test, and a number too
// big for unsigned through ec.
std::optional<unsigned short> PortNumber(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<unsigned short>(value);
}

// Reads numeric IPv4 or IPv6 text only; a host name gives std::nullopt, which callers use to tell
// names from addresses.
std::optional<ip::address> IpAddress(const std::string& text) {
    boost::system::error_code ec;
    const ip::address address = ip::make_address(text, ec);
    return ec ? std::nullopt : std::optional(address);
}

// Undoes %XX escapes, so "p%40ss" becomes "p@ss"; a "+" stays a "+". One bad escape makes the
// whole text fail instead of passing through half decoded.
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must be there: in "%4" the size is 2 and i + 2 is 2, so it fails.
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // from_chars also succeeds on a single digit, as in "%4g"; only the end pointer shows that
        // both were read.
        if (ec != std::errc{} || end != text.data() + i + 3)
            return std::nullopt;
        decoded += static_cast<char>(value);
        i += 2;
    }
    return decoded;
}

// Splits "host[:port]" or "[v6][:port]"; the host comes back without brackets.
bool SplitHostPort(const std::string& text, std::string& host, std::optional<std::string>& port) {
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            return false;
        // In "[::1]:3128" the bracket closes at 4, so the host is the 3 characters from 1, "::1",
        // and the port starts at 6. Text other than ":" after the bracket is an error.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return false;
            port = text.substr(close + 2);
        }
        return true;
    }
    // Splits at the first colon, so a bare IPv6 address does not survive as a host. "proxy:" gives
    // a port that is present but empty, which PortNumber then rejects; without a colon `port`
    // stays unset.
    const auto colon = text.find(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos)
        port = text.substr(colon + 1);
    return true;
}

// Checks the characters only, so IPv4 addresses pass as well. The underscore is let through
// although strict host names have none.
bool IsHostName(const std::string& host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_';
    });
}

// RFC 3986: a letter, then letters, digits, "+", "-" and ".". What stands before "://" without
// that form (say "alice:pw") is no scheme but the start of the credentials.
bool IsSchemeName(const std::string& text) {
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// The proxy schemes that tools know, which a message may name; any other "scheme" may be a
// mistyped user name.
bool IsNamedProxyScheme(const std::string& scheme) {
    // The comparison is exact, so the scheme must already be in lower case.
    for (const char* known : {"https", "socks", "socks4", "socks4a", "socks5", "socks5h"})
        if (scheme == known)
            return true;
    return false;
}

// Brings names to one form for comparing: "Proxy.Example.COM." becomes "proxy.example.com". A name
// of dots alone becomes empty.
std::string NormalisedName(std::string name) {
    name = AsciiLower(std::move(name));
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

// Tests one no_proxy entry, which must not be empty because its first character is read. The order
// matters: the port is split off first, then networks and addresses are compared as numbers, and
// only what is neither is compared as a name.
bool EntryExempts(std::string entry, const std::string& host, unsigned short port) {
    if (entry == "*")
        return true;
    // "*.name" becomes ".name", whose dot is dropped further down, so both spellings mean the same
    // as "name".
    if (entry.rfind("*.", 0) == 0)
        entry.erase(0, 1);
    // "host:port" and "[v6]:port" name a port; an IPv6 address without brackets has several colons.
    std::string name = entry;
    std::optional<std::string> entryPort;
    if (entry.front() == '[' || std::count(entry.begin(), entry.end(), ':') == 1)
        SplitHostPort(entry, name, entryPort);
    // An unreadable port gives std::nullopt, which is unequal to every port, so such an entry
    // exempts nothing.
    if (entryPort && PortNumber(*entryPort) != port)
        return false;

    const auto hostAddress = IpAddress(host);
    if (const auto slash = name.find('/'); slash != std::string::npos) {
        boost::system::error_code ec;
        if (!hostAddress)
            return false;
        if (hostAddress->is_v4()) {
            const auto network = ip::make_network_v4(name, ec);
            return !ec && ip::make_network_v4(hostAddress->to_v4(), network.prefix_length()).network() ==
                              network.network();
        }
        const auto network = ip::make_network_v6(name, ec);
        return !ec && ip::make_network_v6(hostAddress->to_v6(), network.prefix_length()).network() ==
                          network.network();
    }
    // Compares values rather than spellings, so "0:0:0:0:0:0:0:1" exempts "::1".
    if (const auto address = IpAddress(name))
        return hostAddress && *hostAddress == *address;

    name = NormalisedName(name);
    if (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    if (name.empty())
        return false;
    const std::string normalisedHost = NormalisedName(host);
    // A longer host must end in the name with a dot just before it. For "example.com" (11
    // characters), "api.example.com" has a dot at 15 - 11 - 1 = 3 and matches; "badexample.com"
    // has a "d" at 2 and does not. The size test keeps these subtractions from wrapping.
    return normalisedHost == name ||
           (normalisedHost.size() > name.size() &&
            normalisedHost.compare(normalisedHost.size() - name.size(), name.size(), name) == 0 &&
            normalisedHost[normalisedHost.size() - name.size() - 1] == '.');
}

} // namespace

std::string ProxyServer::HostAndPort() const {
    // Only an IPv6 host holds a colon; the brackets keep it apart from the port, as in
    // "[::1]:3128".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string ProxyServer::Address() const {
    return "http://" + HostAndPort();
}

ProxyServer ParseProxyAddress(const std::string& given, const std::string& origin) {
    const std::string address = Trimmed(given);
    std::string scheme = "http";
    bool schemeWritten = false;
    std::size_t authorityStart = 0;
    if (const auto schemeEnd = address.find("://");
        schemeEnd != std::string::npos && IsSchemeName(address.substr(0, schemeEnd))) {
        scheme = AsciiLower(address.substr(0, schemeEnd));
        schemeWritten = true;
        authorityStart = schemeEnd + 3;
    }
    // The credentials end at the last "@", as curl and browsers read them: a password may hold
    // "/", "?", "#" or "://" unencoded, and none of it may pass for the host.
    const std::string rest = address.substr(authorityStart);
    const auto at = rest.rfind('@');
    const std::string hostPart = at == std::string::npos ? rest : rest.substr(at + 1);
    // Cuts a path off the host part only; applied to `rest`, it would cut a password that holds
    // "/".
    const std::string hostPort = hostPart.substr(0, hostPart.find_first_of("/?#"));
    // Named in messages by the host part alone: nothing before the "@" is ever shown.
    const std::string shownHost = Printable(hostPort, kMaxShownHost);

    if (scheme != "http") {
        if (!IsNamedProxyScheme(scheme))
            throw ServiceError(FailureKind::EProxyError, "Proxy \"" + shownHost + "\" (from " + origin +
                                                             ") is not supported: only http:// proxies are");
        const bool socks = scheme.rfind("socks", 0) == 0;
        throw ServiceError(FailureKind::EProxyError, std::string(socks ? "SOCKS proxy" : "Proxy") + " \"" +
                                                         scheme + "://" + shownHost + "\" (from " + origin +
                                                         ") is not supported: only http:// proxies are");
    }
    const auto invalid = [&] {
        return ServiceError(FailureKind::EProxyError, "Invalid proxy address \"" +
                                                          (schemeWritten ? scheme + "://" : "") + shownHost +
                                                          "\" (from " + origin + ")");
    };
    ProxyServer proxy;
    proxy.origin = origin;
    std::optional<std::string> port;
    if (!SplitHostPort(hostPort, proxy.host, port))
        throw invalid();
    const bool bracketed = !hostPort.empty() && hostPort.front() == '[';
    if (bracketed ? !(IpAddress(proxy.host) && IpAddress(proxy.host)->is_v6()) : !IsHostName(proxy.host))
        throw invalid();
    if (port) {
        const auto number = PortNumber(*port);
        if (!number)
            throw invalid();
        proxy.port = *number;
    }
    if (at != std::string::npos) {
        const std::string userInfo = rest.substr(0, at);
        // Split before decoding, so that an encoded colon stays in the user name: "a%3Ab:p:w"
        // gives user "a:b" and password "p:w". Without a colon the password is empty.
        const auto colon = userInfo.find(':');
        proxy.user = PercentDecoded(userInfo.substr(0, colon));
        const auto password = colon == std::string::npos ? std::optional<std::string>("")
                                                         : PercentDecoded(userInfo.substr(colon + 1));
        if (!proxy.user || !password)
            throw invalid();
        proxy.password = *password;
    }
    return proxy;
}

// Walks the list separator by separator. In "localhost, .corp" the comma at 9 ends the first
// entry, the blank at 10 yields an empty one that is skipped, and ".corp" starts at 11.
bool NoProxyExempts(const std::string& noProxy, const std::string& host, unsigned short port) {
    std::size_t at = 0;
    while (at < noProxy.size()) {
        const auto end = std::min(noProxy.find_first_of(", \t", at), noProxy.size());
        const std::string entry = noProxy.substr(at, end - at);
        if (!entry.empty() && EntryExempts(entry, host, port))
            return true;
        at = end + 1;
    }
    return false;
}

std::optional<ProxyServer> ProxyFromVariables(const std::function<std::string(const char* name)>& variable,
                                              const std::string& host, unsigned short port) {
    // The first variable that is not blank decides: if its address is malformed, the error is
    // thrown and later variables are not tried.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const std::string address = Trimmed(variable(name));
        if (address.empty())
            continue;
        std::string noProxy = variable("no_proxy");
        if (Trimmed(noProxy).empty())
            noProxy = variable("NO_PROXY");
        // An empty ProxyServer, unlike std::nullopt, tells the caller that the environment did
        // choose, namely a direct connection.
        if (NoProxyExempts(noProxy, host, port))
            return ProxyServer{};
        return ParseProxyAddress(address, name);
    }
    return std::nullopt;
}

std::optional<ProxyServer> ProxyFromEnvironment(const std::string& host, unsigned short port) {
    return ProxyFromVariables(
        [](const char* name) {
            const char* value = std::getenv(name);
            // getenv gives null for an unset variable, from which a std::string must not be built.
            return std::string(value ? value : "");
        },
        host, port);
}

} // namespace Projectapi
