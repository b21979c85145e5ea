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

constexpr std::size_t kMaxShownReason = 200;

std::string Named(const ProxyServer& proxy) {
    return "Proxy " + proxy.HostAndPort() + " (from " + proxy.origin + ")";
}

// A proxy's status as a message shows it: the code, and its reason only when that is the
// standard phrase for the code. Whatever else a proxy wrote there (a name, a password, a
// made-up line) stays out of the report.
std::string Said(const Answer& answer) {
    namespace http = boost::beast::http;
    std::string shown = ": " + std::to_string(answer.status);
    const auto space = answer.statusLine.find(' ');
    const std::string reason = space == std::string::npos || answer.statusLine.size() <= space + 5
                                   ? ""
                                   : answer.statusLine.substr(space + 5);
    if (http::int_to_status(static_cast<unsigned>(answer.status)) == http::status::unknown || reason.empty())
        return shown;
    const std::string_view standard = http::obsolete_reason(static_cast<http::status>(answer.status));
    if (AsciiLower(reason) == AsciiLower(std::string(standard)))
        shown += " " + std::string(standard);
    return shown;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Each challenge begins with its scheme; a header may hold several, separated by commas.
// Parameters (realm="...") follow a scheme after a blank, Negotiate and NTLM a token.
void AddChallenges(std::string_view value, std::vector<Challenge>& challenges) {
    std::size_t from = 0;
    while (from < value.size()) {
        const auto comma = std::min(value.find(',', from), value.size());
        const std::string_view piece = Trimmed(value.substr(from, comma - from));
        from = comma + 1;
        if (piece.empty())
            continue;
        const auto blank = piece.find_first_of(" \t=");
        if (blank != std::string_view::npos && piece[blank] == '=')
            continue; // a parameter of the challenge before
        Challenge challenge{AsciiLower(std::string(piece.substr(0, blank))), {}};
        if (blank != std::string_view::npos)
            challenge.token = std::string(Trimmed(piece.substr(blank)));
        challenges.push_back(std::move(challenge));
    }
}

bool Offers(const Answer& answer, const char* scheme) {
    return answer.ChallengeOf(scheme) != nullptr;
}

std::string WindowsSchemes(const Answer& answer) {
    const bool negotiate = Offers(answer, "negotiate");
    const bool ntlm = Offers(answer, "ntlm");
    return negotiate && ntlm ? "Negotiate or NTLM" : negotiate ? "Negotiate" : "NTLM";
}

std::string Because(const std::string& why) {
    return why.empty() ? std::string() : " (" + Printable(why, kMaxShownReason) + ")";
}

} // namespace

const Challenge* Answer::ChallengeOf(std::string_view scheme) const {
    const auto found = std::find_if(challenges.begin(), challenges.end(),
                                    [&](const Challenge& challenge) { return challenge.scheme == scheme; });
    return found == challenges.end() ? nullptr : &*found;
}

Answer ParseAnswer(std::string_view head) {
    Answer parsed;
    std::size_t at = 0;
    bool first = true;
    bool keepAlive = false;
    bool http10 = false;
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
            http10 = line.rfind("HTTP/1.0 ", 0) == 0;
            const std::string_view code = line.substr(space + 1, 3);
            int status = 0;
            const auto [stop, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
            if (ec == std::errc{} && stop == code.data() + code.size() && code.size() == 3 &&
                (line.size() == space + 4 || line[space + 4] == ' '))
                parsed.status = status;
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = AsciiLower(std::string(line.substr(0, colon)));
        const std::string_view value = line.substr(colon + 1);
        if (name == "proxy-authenticate") {
            AddChallenges(value, parsed.challenges);
        } else if (name == "connection" || name == "proxy-connection") {
            const std::string words = AsciiLower(std::string(value));
            parsed.closes = parsed.closes || words.find("close") != std::string::npos;
            keepAlive = keepAlive || words.find("keep-alive") != std::string::npos;
        }
    }
    parsed.closes = parsed.closes || (http10 && !keepAlive);
    return parsed;
}

std::string Request(const std::string& target, const std::string& authorization) {
    std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!authorization.empty())
        request += "Proxy-Authorization: " + authorization + "\r\n";
    return request + "\r\n";
}

std::string Base64(std::string_view bytes) {
    std::vector<unsigned char> encoded(4 * ((bytes.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(encoded.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    std::string text(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
    std::fill(encoded.begin(), encoded.end(), 0);
    return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > kMaxAnswerHeadBytes)
        return std::nullopt;
    std::vector<unsigned char> decoded(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the bytes that the padding stands for.
    std::size_t padding = 0;
    for (auto c = text.rbegin(); c != text.rend() && *c == '=' && padding < 2; ++c)
        ++padding;
    return std::string(reinterpret_cast<const char*>(decoded.data()),
                       static_cast<std::size_t>(length) - padding);
}

std::size_t HeadEnd(std::string_view received) {
    const auto end = received.find("\r\n\r\n");
    if (end != std::string_view::npos)
        return end + 4;
    const auto bare = received.find("\n\n");
    return bare == std::string_view::npos ? std::string_view::npos : bare + 2;
}

void CheckAnswer(const Answer& answer, const ProxyServer& proxy, const std::string& target) {
    if (answer.status >= 200 && answer.status < 300)
        return;
    if (answer.status == 0)
        throw ServiceError(FailureKind::EProxyError, Named(proxy) + " gave no valid answer to CONNECT");
    throw ServiceError(FailureKind::EProxyError,
                       Named(proxy) + " refused the connection to " + target + Said(answer), answer.status);
}

ServiceError CredentialsWanted(const ProxyServer& proxy, const Answer& answer, const std::string& why) {
    if (Offers(answer, "basic") || !(Offers(answer, "negotiate") || Offers(answer, "ntlm")))
        return ServiceError(FailureKind::EProxyError,
                            Named(proxy) +
                                " asks for a user name and password: give them in the proxy's address "
                                "(http://user:password@host:port)" +
                                Said(answer),
                            answer.status);
    return ServiceError(FailureKind::EProxyError,
                        Named(proxy) + " asks for a Windows sign-in (" + WindowsSchemes(answer) +
                            "), for which the user has no usable logon or Kerberos ticket" + Because(why) +
                            Said(answer),
                        answer.status);
}

ServiceError UnknownSignIn(const ProxyServer& proxy, const Answer& answer) {
    std::string offered;
    for (const Challenge& challenge : answer.challenges)
        offered += (offered.empty() ? "" : ", ") + Printable(challenge.scheme, 40);
    return ServiceError(FailureKind::EProxyError,
                        Named(proxy) + " asks for a sign-in that the program does not offer (" +
                            (offered.empty() ? std::string("none named") : offered) +
                            "): it must let the program through, or accept Negotiate, NTLM or Basic" +
                            Said(answer),
                        answer.status);
}

ServiceError SignInRefused(const ProxyServer& proxy, const Answer& answer, ProxyScheme scheme,
                           Identity identity) {
    std::string message;
    if (identity == Identity::Address && scheme == ProxyScheme::Basic)
        message = " refused the user name and password given in the proxy's address";
    else if (identity == Identity::Address)
        message = " refused the " + std::string(SchemeName(scheme)) +
                  " sign-in with the user name and password given in the proxy's address";
    else if (identity == Identity::User)
        message = " refused the " + std::string(SchemeName(scheme)) +
                  " sign-in with the user name and password that the user gave";
    else
        message = " refused the " + std::string(SchemeName(scheme)) + " sign-in with the user's logon";
    return ServiceError(FailureKind::EProxyError, Named(proxy) + message + Said(answer), answer.status);
}

ServiceError SignInFailed(const ProxyServer& proxy, ProxyScheme scheme, const std::string& why) {
    return ServiceError(FailureKind::EProxyError,
                        Named(proxy) + " asks for a sign-in with " + std::string(SchemeName(scheme)) +
                            ", which could not be made" + Because(why),
                        407);
}

ServiceError Unresolvable(const ProxyServer& proxy) {
    return ServiceError(FailureKind::EProxyError, "Host name resolution for proxy \"" + proxy.host +
                                                      "\" (from " + proxy.origin + ") failed.");
}

ServiceError Unreachable(const ProxyServer& proxy) {
    return ServiceError(FailureKind::EProxyError,
                        "Connect to proxy " + proxy.HostAndPort() + " (from " + proxy.origin + ") failed.");
}

ServiceError NoAnswer(const ProxyServer& proxy, const std::string& target) {
    return ServiceError(FailureKind::EProxyError,
                        Named(proxy) + " did not answer the request to connect to " + target);
}

ServiceError BadAnswer(const ProxyServer& proxy, const std::string& what) {
    return ServiceError(FailureKind::EProxyError, Named(proxy) + " " + what);
}

} // namespace Projectapi::ProxyTunnel
