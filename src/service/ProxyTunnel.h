#pragma once

#include "Failure.h"
#include "ProxySettings.h"
#include "ServiceError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of a CONNECT tunnel through an HTTP proxy; HttpsClient does the I/O, ProxySignIn the
// sign-in.
namespace Projectapi::ProxyTunnel {

// The head of a proxy's answer to CONNECT is refused beyond this; proxies answer in a few
// hundred bytes. An error page that follows a 407 is read and dropped within the bound of any
// answer's body; other error pages are never read.
inline constexpr std::size_t kMaxAnswerHeadBytes = 64 * 1024;

// One challenge of "Proxy-Authenticate": its scheme in lower case, and for Negotiate and NTLM
// the token that follows it (base64), when there is one.
struct Challenge {
    std::string scheme;
    std::string token;
};

// The head of the proxy's answer to CONNECT.
struct Answer {
    std::string statusLine;
    int status = 0; // 0 when the status line is not HTTP
    std::vector<Challenge> challenges;
    // "Connection: close" or "Proxy-Connection: close", or HTTP/1.0 without keep-alive.
    bool closes = false;

    const Challenge* ChallengeOf(std::string_view scheme) const;
};

Answer ParseAnswer(std::string_view head);

// "CONNECT host:port HTTP/1.1", "Host", and "Proxy-Authorization" with `authorization` when it is
// not empty ("Basic ...", "Negotiate ...").
std::string Request(const std::string& target, const std::string& authorization);

std::string Base64(std::string_view bytes);
// Nothing when `text` is not base64.
std::optional<std::string> FromBase64(std::string_view text);

// Where the answer's head ends (just past its empty line) within `received`, or npos.
std::size_t HeadEnd(std::string_view received);

// A 2xx status opens the tunnel; anything else, or a head that is not HTTP, is a ServiceError of
// kind "EProxyError" whose message names the proxy (host:port and where it was named) and its
// status code, with the code's standard reason phrase when the proxy sent that one, nothing else
// the proxy wrote; its status() is the proxy's status (0 for no valid status line). The other
// failures below show the status the same way.
void CheckAnswer(const Answer& answer, const ProxyServer& proxy, const std::string& target);

// The proxy answered 407 and the program has nothing to sign in with: no user name and
// password for Basic, no logon or ticket for Negotiate or NTLM. `why` is the security
// library's word, when it had one.
ServiceError CredentialsWanted(const ProxyServer& proxy, const Answer& answer, const std::string& why);
// The proxy answered 407 offering no scheme that the program knows.
ServiceError UnknownSignIn(const ProxyServer& proxy, const Answer& answer);
// The proxy refused the sign-in of `scheme`: with the user's logon, or with a user name and
// password, from its address or from the user.
enum class Identity { Logon, Address, User };
ServiceError SignInRefused(const ProxyServer& proxy, const Answer& answer, ProxyScheme scheme,
                           Identity identity);
// The security library could not make the sign-in, or the proxy kept asking beyond the legs a
// sign-in takes.
ServiceError SignInFailed(const ProxyServer& proxy, ProxyScheme scheme, const std::string& why);

// The proxy's host name could not be resolved, could not be reached, did not answer in time or
// broke the connection before the tunnel was open.
ServiceError Unresolvable(const ProxyServer& proxy);
ServiceError Unreachable(const ProxyServer& proxy);
ServiceError NoAnswer(const ProxyServer& proxy, const std::string& target);
// The answer's head went beyond kMaxAnswerHeadBytes, or bytes followed a 2xx head before the
// tunnel had carried any.
ServiceError BadAnswer(const ProxyServer& proxy, const std::string& what);

} // namespace Projectapi::ProxyTunnel
