#include "ProxyTunnel.h"

#include "AsciiText.h"

#include <ostream> // status.hpp uses std::ostream without including it

#include <boost/beast/http/status.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace Projectapi::ProxyTunnel {

namespace {

std::string Base64(const std::string& bytes) {
    std::vector<unsigned char> encoded(4 * ((bytes.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(encoded.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
}

std::string Named(const ProxyServer& proxy) {
    return "Proxy " + proxy.HostAndPort() + " (from " + proxy.origin + ")";
}

struct Head {
    std::string statusLine;
    int status = 0;
    std::vector<std::string> offeredSchemes; // of Proxy-Authenticate, in lower case
};

Head ParseHead(std::string_view head) {
    Head parsed;
    std::size_t at = 0;
    bool first = true;
    while (at < head.size()) {
        const auto end = std::min(head.find('\n', at), head.size());
        std::string_view line = head.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = end + 1;
        if (first) {
            first = false;
            parsed.statusLine = std::string(line);
            const auto space = line.find(' ');
            if (line.rfind("HTTP/", 0) != 0 || space == std::string_view::npos)
                continue;
            const std::string_view code = line.substr(space + 1, 3);
            int status = 0;
            const auto [stop, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
            if (ec == std::errc{} && stop == code.data() + code.size() && code.size() == 3 &&
                (line.size() == space + 4 || line[space + 4] == ' '))
                parsed.status = status;
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos ||
            AsciiLower(std::string(line.substr(0, colon))) != "proxy-authenticate")
            continue;
        // Each challenge begins with its scheme; a header may hold several, separated by commas,
        // and parameters (realm="...") follow a scheme after a blank.
        std::string value(line.substr(colon + 1));
        std::size_t from = 0;
        while (from < value.size()) {
            const auto comma = std::min(value.find(',', from), value.size());
            std::string piece = value.substr(from, comma - from);
            from = comma + 1;
            const auto start = piece.find_first_not_of(" \t");
            if (start == std::string::npos)
                continue;
            piece = piece.substr(start);
            const auto blank = piece.find_first_of(" \t=");
            if (blank != std::string::npos && piece[blank] == '=')
                continue; // a parameter of the challenge before
            parsed.offeredSchemes.push_back(AsciiLower(piece.substr(0, blank)));
        }
    }
    return parsed;
}

// A proxy's status as a message shows it: the code, and its reason only when that is the
// standard phrase for the code. Whatever else a proxy wrote there (a name, a password, a
// made-up line) stays out of the report.
std::string ShownStatus(const Head& head) {
    namespace http = boost::beast::http;
    std::string shown = std::to_string(head.status);
    const auto space = head.statusLine.find(' ');
    const std::string reason = space == std::string::npos || head.statusLine.size() <= space + 5
                                   ? ""
                                   : head.statusLine.substr(space + 5);
    if (http::int_to_status(static_cast<unsigned>(head.status)) == http::status::unknown || reason.empty())
        return shown;
    const std::string_view standard = http::obsolete_reason(static_cast<http::status>(head.status));
    if (AsciiLower(reason) == AsciiLower(std::string(standard)))
        shown += " " + std::string(standard);
    return shown;
}

bool Offers(const Head& head, const char* scheme) {
    return std::find(head.offeredSchemes.begin(), head.offeredSchemes.end(), scheme) !=
           head.offeredSchemes.end();
}

} // namespace

std::string Request(const ProxyServer& proxy, const std::string& target) {
    std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (proxy.user)
        request += "Proxy-Authorization: Basic " + Base64(*proxy.user + ":" + proxy.password) + "\r\n";
    return request + "\r\n";
}

std::size_t HeadEnd(std::string_view received) {
    const auto end = received.find("\r\n\r\n");
    if (end != std::string_view::npos)
        return end + 4;
    const auto bare = received.find("\n\n");
    return bare == std::string_view::npos ? std::string_view::npos : bare + 2;
}

void CheckAnswer(std::string_view head, const ProxyServer& proxy, const std::string& target) {
    const Head parsed = ParseHead(head);
    if (parsed.status >= 200 && parsed.status < 300)
        return;
    if (parsed.status == 0)
        throw ServiceError(FailureKind::EProxyError, Named(proxy) + " gave no valid answer to CONNECT");
    const std::string said = ": " + ShownStatus(parsed);
    std::string message;
    if (parsed.status != 407) {
        message = Named(proxy) + " refused the connection to " + target;
    } else if (!Offers(parsed, "basic") && (Offers(parsed, "negotiate") || Offers(parsed, "ntlm"))) {
        message = Named(proxy) +
                  " asks for a Windows sign-in (Negotiate or NTLM), which the program does not offer; "
                  "the proxy must let it through without a login or accept a user name and password (Basic)";
    } else if (proxy.user) {
        message = Named(proxy) + " refused the user name and password given in the proxy's address";
    } else {
        message = Named(proxy) + " asks for a user name and password: give them in the proxy's address "
                                 "(http://user:password@host:port)";
    }
    throw ServiceError(FailureKind::EProxyError, message + said, parsed.status);
}

ServiceError Unresolvable(const ProxyServer& proxy) {
    return ServiceError(FailureKind::EProxyError, "Host name resolution for proxy \"" + proxy.host + "\" (from " +
                                           proxy.origin + ") failed.");
}

ServiceError Unreachable(const ProxyServer& proxy) {
    return ServiceError(FailureKind::EProxyError,
                        "Connect to proxy " + proxy.HostAndPort() + " (from " + proxy.origin + ") failed.");
}

ServiceError NoAnswer(const ProxyServer& proxy, const std::string& target) {
    return ServiceError(FailureKind::EProxyError, Named(proxy) + " did not answer the request to connect to " + target);
}

ServiceError BadAnswer(const ProxyServer& proxy, const std::string& what) {
    return ServiceError(FailureKind::EProxyError, Named(proxy) + " " + what);
}

} // namespace Projectapi::ProxyTunnel
