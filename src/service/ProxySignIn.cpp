#include "ProxySignIn.h"

#include "AsciiText.h"
#include "BoundedSignInConversation.h"
#include "RequestBounds.h"

namespace Projectapi {

namespace {

// Challenges are looked up by scheme name in lower case.
std::string ChallengeName(ProxyScheme scheme) {
    return AsciiLower(std::string(SchemeName(scheme)));
}

// The order of preference. Problem lists the offered schemes in it, so the front of that list is
// the preferred one.
constexpr ProxyScheme kOrder[] = {ProxyScheme::Negotiate, ProxyScheme::Ntlm, ProxyScheme::Basic};

} // namespace

// Credentials given by the caller win over those in the proxy's address; with neither, identity_
// stays empty and Start passes a null identity on.
ProxySignIn::ProxySignIn(const ProxyServer& proxy, std::optional<ProxyCredentials> given) : proxy_(proxy) {
    if (given) {
        identity_ = std::move(given);
        identitySource_ = ProxyTunnel::Identity::User;
    } else if (proxy.user) {
        identity_ = ProxyCredentials(*proxy.user, proxy.password);
        identitySource_ = ProxyTunnel::Identity::Address;
    }
}

ProxySignIn::~ProxySignIn() = default;

std::string ProxySignIn::Opening() {
    if (identitySource_ != ProxyTunnel::Identity::Address)
        return {};
    // As before the proxy asks: an address with a user name is for Basic.
    opened_ = true;
    return Authorization(ProxyScheme::Basic, identity_->user + ":" + identity_->password);
}

std::string ProxySignIn::Answer(const ProxyTunnel::Answer& answer) {
    return Answer(answer, std::chrono::steady_clock::now() + CurrentRequestBounds().connect);
}

std::string ProxySignIn::Answer(const ProxyTunnel::Answer& answer,
                                std::chrono::steady_clock::time_point deadline) {
    deadline_ = deadline;
    if (++legs_ > kMaxLegs)
        throw ProxyTunnel::SignInFailed(proxy_, scheme_.value_or(ProxyScheme::Basic),
                                        "the proxy still asked after " + std::to_string(kMaxLegs) +
                                            " sign-ins");
    // A Basic login sent before the proxy asked does not count when it wants another scheme.
    if (scheme_ == ProxyScheme::Basic && opened_ && !answer.ChallengeOf("basic")) {
        scheme_.reset();
        opened_ = false;
    }
    return scheme_ ? Continue(answer) : Start(answer);
}

std::string ProxySignIn::Start(const ProxyTunnel::Answer& answer) {
    const ProxySignInProblem wanted = Problem(answer, ProxySignInTrouble::CredentialsWanted);
    if (wanted.offered.empty())
        throw ProxyTunnel::UnknownSignIn(proxy_, answer);
    const ProxyCredentials* identity = identity_ ? &*identity_ : nullptr;
    std::string why;
    for (const ProxyScheme scheme : {ProxyScheme::Negotiate, ProxyScheme::Ntlm}) {
        if (!answer.ChallengeOf(ChallengeName(scheme)))
            continue;
        try {
            auto conversation =
                StartBoundedSignIn(deadline_, scheme, proxy_.host, identity,
                                   scheme == ProxyScheme::Negotiate && !answer.ChallengeOf("ntlm"));
            std::string token = conversation->First();
            conversation_ = std::move(conversation);
            scheme_ = scheme;
            return Authorization(scheme, std::move(token));
        } catch (const SignInError& error) {
            // The bound of connecting has passed: nothing else can be tried within it.
            if (error.cause() == SignInError::Cause::Unfinished)
                throw ProxyTunnel::SignInFailed(proxy_, scheme, error.what());
            if (error.cause() == SignInError::Cause::CredentialsRefused) {
                ProxySignInProblem problem = Problem(answer, ProxySignInTrouble::CredentialsRefused);
                problem.refused = scheme;
                throw ProxyTunnel::SignInFailed(proxy_, scheme, error.what())
                    .WithProxySignIn(std::move(problem));
            }
            if (why.empty())
                why = std::string(SchemeName(scheme)) + ": " + error.what();
        }
    }
    if (answer.ChallengeOf("basic") && identity_) {
        if (BasicAllowed()) {
            scheme_ = ProxyScheme::Basic;
            return Authorization(ProxyScheme::Basic, identity_->user + ":" + identity_->password);
        }
        // Given for a Windows sign-in, or for Basic at another proxy: only the prompt, which says
        // that Basic sends the password readably, may let them go that way.
        ProxySignInProblem problem = wanted;
        problem.user = identity_->user;
        throw ProxyTunnel::CredentialsWanted(proxy_, answer, why).WithProxySignIn(std::move(problem));
    }
    if (identity_) {
        // The user name and password serve no scheme that the proxy offers.
        ProxySignInProblem problem = Problem(answer, ProxySignInTrouble::CredentialsRefused);
        throw ProxyTunnel::SignInFailed(proxy_, wanted.offered.front(), why)
            .WithProxySignIn(std::move(problem));
    }
    throw ProxyTunnel::CredentialsWanted(proxy_, answer, why).WithProxySignIn(wanted);
}

std::string ProxySignIn::Continue(const ProxyTunnel::Answer& answer) {
    const ProxyScheme scheme = *scheme_;
    const ProxyTunnel::Challenge* challenge = answer.ChallengeOf(ChallengeName(scheme));
    // Basic has no second step, and a missing or empty challenge, or one after the conversation
    // has finished, means that the proxy turned the sign-in down. Basic is tested first because it
    // has no conversation_ to ask.
    if (scheme == ProxyScheme::Basic || !challenge || challenge->token.empty() || conversation_->Finished())
        throw Refused(answer, scheme);
    const std::optional<std::string> bytes = ProxyTunnel::FromBase64(challenge->token);
    if (!bytes)
        throw ProxyTunnel::SignInFailed(proxy_, scheme, "its challenge is not base64");
    try {
        return Authorization(scheme, conversation_->Next(*bytes));
    } catch (const SignInError& error) {
        throw ProxyTunnel::SignInFailed(proxy_, scheme, error.what());
    }
}

// Also records the scheme, which is how Opening marks Basic as chosen. For Basic, "alice:pw"
// becomes "Basic YWxpY2U6cHc=". The token is taken by value and wiped here once encoded.
std::string ProxySignIn::Authorization(ProxyScheme scheme, std::string token) {
    scheme_ = scheme;
    std::string authorization = std::string(SchemeName(scheme)) + " " + ProxyTunnel::Base64(token);
    Wipe(token);
    return authorization;
}

bool ProxySignIn::BasicAllowed() const {
    return identity_ &&
           (identitySource_ == ProxyTunnel::Identity::Address || identity_->basicTo == proxy_.Address());
}

ServiceError ProxySignIn::Refused(const ProxyTunnel::Answer& answer, ProxyScheme scheme) {
    const bool logon = identitySource_ == ProxyTunnel::Identity::Logon;
    ProxySignInProblem problem =
        Problem(answer, logon ? ProxySignInTrouble::LogonRefused : ProxySignInTrouble::CredentialsRefused);
    // Set here as well because Problem leaves it out for a refused logon.
    problem.refused = scheme;
    ServiceError error = ProxyTunnel::SignInRefused(proxy_, answer, scheme, identitySource_);
    error.WithProxySignIn(std::move(problem));
    return error;
}

ProxySignInProblem ProxySignIn::Problem(const ProxyTunnel::Answer& answer, ProxySignInTrouble trouble) const {
    ProxySignInProblem problem;
    problem.proxy = proxy_.HostAndPort();
    problem.address = proxy_.Address();
    if (trouble != ProxySignInTrouble::CredentialsWanted && identity_)
        problem.user = identity_->user;
    for (const ProxyScheme scheme : kOrder)
        if (answer.ChallengeOf(ChallengeName(scheme)))
            problem.offered.push_back(scheme);
    problem.trouble = trouble;
    problem.fromAddress = identitySource_ == ProxyTunnel::Identity::Address;
    if (trouble == ProxySignInTrouble::CredentialsRefused && scheme_)
        problem.refused = scheme_;
    return problem;
}

} // namespace Projectapi
