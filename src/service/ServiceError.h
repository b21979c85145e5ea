#pragma once

#include <exception>
#include <string>

namespace Projectapi {

// A failure of a service request or of reading its answer. The kind names the failure the way
// the error reports show it ("EHTTPClient", "EJSON", "EProxyError", ...); what() is the message
// alone, which is what the program's top-level error report shows.
class ServiceError : public std::exception {
public:
    ServiceError(std::string kind, std::string message, int status = 0)
        : kind_(std::move(kind)), message_(std::move(message)), status_(status) {}

    const std::string& kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The HTTP status behind the failure, so that callers can tell a refused key (401) or a proxy
    // that wants a login (407) from other failures: the service's status for a GET answered with
    // another status than 200 ("EHTTPClient"), the proxy's status for a tunnel it refused
    // ("EProxyError"), 0 for every other failure.
    int status() const noexcept { return status_; }

private:
    std::string kind_;
    std::string message_;
    int status_ = 0;
};

} // namespace Projectapi
