#pragma once

#include "Failure.h"

#include <exception>
#include <string>

namespace Projectapi {

// A failure on its way out of a request: thrown where it happens inside the service and turned
// into the Failure of the request's reply before the request returns. what() is the message.
class ServiceError : public std::exception {
public:
    ServiceError(FailureKind kind, std::string message, int status = 0)
        : kind_(kind), message_(std::move(message)), status_(status) {}

    FailureKind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // As Failure::status.
    int status() const noexcept { return status_; }

    Failure AsFailure(Reporting reporting, std::string_view reportPrefix = {}) const {
        return {kind_, message_, status_, reporting, reportPrefix, proxySignIn_};
    }

    // A proxy's sign-in that a user name and password can answer (Failure::proxySignIn).
    const std::optional<ProxySignInProblem>& proxySignIn() const noexcept { return proxySignIn_; }
    ServiceError& WithProxySignIn(ProxySignInProblem signIn) {
        proxySignIn_ = std::move(signIn);
        return *this;
    }

private:
    FailureKind kind_;
    std::string message_;
    int status_ = 0;
    std::optional<ProxySignInProblem> proxySignIn_;
};

} // namespace Projectapi
