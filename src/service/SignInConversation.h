#pragma once

#include "Failure.h"
#include "ProxyCredentials.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Projectapi {

// One Negotiate or NTLM sign-in with a proxy, through the platform's security library: GSSAPI
// (MIT Kerberos, gss-ntlmssp) on Linux, SSPI on Windows. Tokens are raw bytes; the caller puts
// them into "Proxy-Authorization" and takes the proxy's from "Proxy-Authenticate".
class SignInConversation {
public:
    virtual ~SignInConversation() = default;
    // The first token, at once, so that a sign-in that cannot be made is known before anything
    // is sent; then the answer to each challenge of the proxy. Throws SignInError.
    virtual std::string First() = 0;
    virtual std::string Next(const std::string& challenge) = 0;
    // The library has sent its last token: a further challenge means the proxy refused it.
    virtual bool Finished() const = 0;
};

class SignInError : public std::runtime_error {
public:
    enum class Cause {
        NoCredentials,      // no logon, ticket or key for this scheme: another one may serve
        CredentialsRefused, // the user name and password were refused (by the Kerberos realm)
        Failed,             // the library failed otherwise, or could not read a challenge
        Unfinished,         // the library did not finish by the request's deadline
    };
    SignInError(Cause cause, const std::string& reason) : std::runtime_error(reason), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

// A conversation for `scheme` (Negotiate or NTLM) with the HTTP service of `host`, as the host
// stands in the proxy's address ("HTTP/host"): as the user named in `identity`, or with the user's
// own logon when it is null. Negotiate is Kerberos; where no Kerberos ticket can be had and
// `ntlmInsideNegotiate` is set, NTLM tokens under Negotiate, as Windows sends them. Throws
// SignInError.
std::unique_ptr<SignInConversation> StartSignIn(ProxyScheme scheme, const std::string& host,
                                                const ProxyCredentials* identity, bool ntlmInsideNegotiate);

} // namespace Projectapi
