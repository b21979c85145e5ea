#pragma once

#include "ProxySettings.h"
#include "RequestBounds.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Projectapi {

// A request body that is sent as it is produced, so a large file never sits in memory whole.
class RequestBody {
public:
    virtual ~RequestBody() = default;
    virtual std::string ContentType() const = 0;
    virtual std::uint64_t Length() const = 0;
    // Passes exactly Length() bytes to `send`, in pieces; may throw ServiceError.
    virtual void SendTo(const std::function<void(std::string_view)>& send) = 0;
};

// One HTTPS request per call over a new connection, with nothing on the wire beyond the request
// line, "Host", and for a body "Content-Type" and "Content-Length". The certificate is checked
// against OpenSSL's default trust store (SSL_CERT_FILE, SSL_CERT_DIR) and the host name.
// Failures are ServiceErrors with the kind names and messages the error reports show. Every wait
// is bounded (RequestBounds).
class HttpsClient {
public:
    // `baseAddress` as ServiceBaseAddress() gives it; a malformed one fails at the first request.
    explicit HttpsClient(std::string baseAddress, AdministeredProxy administered = {});

    // Accepts status 200 only; any other status fails before the body is read.
    std::string Get(const std::string& pathAndQuery);
    // Accepts every status.
    std::string Post(const std::string& pathAndQuery, RequestBody* body = nullptr);

    // The status of the last answer, or 0 when the last request failed before an answer arrived.
    int StatusCode() const { return status_; }
    // The way the last request went, for the diagnostics log: "direct", or the proxy's host
    // and port, where it was named and its sign-in scheme; never its credentials. Empty when
    // the request failed before the way was known.
    const std::string& Route() const { return route_; }

private:
    std::string Request(bool isGet, const std::string& pathAndQuery, RequestBody* body);

    std::string baseAddress_;
    AdministeredProxy administered_;
    int status_ = 0;
    std::string route_;
};

} // namespace Projectapi
