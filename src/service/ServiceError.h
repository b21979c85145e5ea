#pragma once

#include <exception>
#include <string>

namespace Projectapi {

// A failure of a service request or of reading its answer. The kind names the failure the way
// the error reports show it ("EHTTPClient", "EJSON", ...); what() is the message alone, which is
// what the program's top-level error report shows.
class ServiceError : public std::exception {
public:
    ServiceError(std::string kind, std::string message)
        : kind_(std::move(kind)), message_(std::move(message)) {}

    const std::string& kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string kind_;
    std::string message_;
};

} // namespace Projectapi
