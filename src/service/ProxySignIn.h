#pragma once

#include "Failure.h"
#include "ProxyCredentials.h"
#include "ProxySettings.h"
#include "ProxyTunnel.h"
#include "SignInConversation.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace Projectapi {

// The sign-in at a proxy that answers CONNECT with 407, one request's worth: it chooses the
// scheme (Negotiate, then NTLM, then Basic), makes each "Proxy-Authorization" and tells when to
// give up. Credentials that the user gave come first, then those in the proxy's address, then
// the user's own logon (Negotiate and NTLM only). Basic, which carries the password readably,
// takes only credentials given for Basic at this very proxy (ProxyCredentials::basicTo) or those
// in its address; for others the proxy's wish is a ProxySignInProblem that the prompt answers.
// Failures are ServiceErrors of kind "EProxyError" with the proxy's status and, where a user
// name and password can answer the proxy, its ProxySignInProblem.
class ProxySignIn {
public:
    // CONNECTs that carry a sign-in after the first one: Kerberos takes one, NTLM two, Basic one,
    // so a proxy that keeps asking is given up on after a handful.
    static constexpr int kMaxLegs = 3;

    ProxySignIn(const ProxyServer& proxy, std::optional<ProxyCredentials> given);
    ~ProxySignIn();

    // "Proxy-Authorization" of the first CONNECT: Basic when the proxy's address carries a user
    // and the user gave nothing else; empty otherwise.
    std::string Opening();
    // The proxy answered 407: "Proxy-Authorization" for the next CONNECT, or the ServiceError
    // that ends the request. The security library's steps end by `deadline`, finished or not.
    std::string Answer(const ProxyTunnel::Answer& answer, std::chrono::steady_clock::time_point deadline);
    std::string Answer(const ProxyTunnel::Answer& answer);
    // The scheme of the last sign-in sent; once the tunnel is open, the one that opened it.
    std::optional<ProxyScheme> Scheme() const { return scheme_; }

private:
    std::string Start(const ProxyTunnel::Answer& answer);
    std::string Continue(const ProxyTunnel::Answer& answer);
    // Whether Basic may carry the credentials to this proxy.
    bool BasicAllowed() const;
    std::string Authorization(ProxyScheme scheme, std::string token);
    ServiceError Refused(const ProxyTunnel::Answer& answer, ProxyScheme scheme);
    ProxySignInProblem Problem(const ProxyTunnel::Answer& answer, ProxySignInTrouble trouble) const;

    const ProxyServer& proxy_;
    std::optional<ProxyCredentials> identity_;
    ProxyTunnel::Identity identitySource_ = ProxyTunnel::Identity::Logon;
    std::optional<ProxyScheme> scheme_;
    std::unique_ptr<SignInConversation> conversation_;
    bool opened_ = false;
    int legs_ = 0;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace Projectapi
