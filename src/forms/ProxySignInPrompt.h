#pragma once

#include "service/ApiSession.h"
#include "service/Failure.h"

class QWidget;
namespace platform {
class Desktop;
}

// Asks the user for a proxy's user name and password when a request met a proxy that wants a
// sign-in the program could not give. What the user types serves the session from then on, and
// with "Speichern" later runs too; as Basic only at this proxy, and only when the prompt said
// that Basic sends the password readably.
class ProxySignInPrompt {
public:
    ProxySignInPrompt(Projectapi::ApiSession& session, platform::Desktop& desktop, QWidget* parent = nullptr);
    virtual ~ProxySignInPrompt() = default;

    // Shows the prompt for the proxy of `problem`; true when the user gave a user name and
    // password, so that the request may go again.
    bool Ask(const Projectapi::ProxySignInProblem& problem);

private:
    Projectapi::ApiSession& session_;
    platform::Desktop& desktop_;
    QWidget* parent_;
};

// Runs `request` (a request to the service that answers with a Reply). While it fails at a
// proxy that wants a user name and password, the credentials it refused are forgotten and,
// with a `prompt`, the user is asked and the request runs again; without one, or when the
// user declines, its reply says why.
template <class Request>
auto RequestSigningIn(Projectapi::ApiSession& session, ProxySignInPrompt* prompt, Request request) {
    auto reply = request();
    while (reply.failure && reply.failure->proxySignIn) {
        const Projectapi::ProxySignInProblem problem = *reply.failure->proxySignIn;
        if (problem.trouble == Projectapi::ProxySignInTrouble::CredentialsRefused && !problem.fromAddress)
            session.ForgetProxyCredentials(problem.proxy);
        if (!prompt || !prompt->Ask(problem))
            break;
        reply = request();
    }
    return reply;
}
