#pragma once

#include "Failure.h"
#include "ProxyCredentials.h"
#include "ProxySettings.h"
#include "RequestBounds.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Projectapi {

class ApiSession;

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
    // A proxy that asks for a sign-in gets the credentials that `proxyCredentials` has for it,
    // or the user's own logon; `administered` is the proxy the IT department fixed or preset.
    explicit HttpsClient(std::string baseAddress, ProxyCredentialLookup proxyCredentials = {},
                         AdministeredProxy administered = {});
    // The session's address, proxy credentials and administered proxy.
    explicit HttpsClient(const ApiSession& session);

    // Accepts status 200 only; any other status fails before the body is read.
    std::string Get(const std::string& pathAndQuery);
    // Accepts every status.
    std::string Post(const std::string& pathAndQuery, RequestBody* body = nullptr);

    // The status of the last answer, or 0 when the last request failed before an answer arrived.
    int StatusCode() const { return status_; }
    // The proxy that the last request went through, and the sign-in it took, or tried when
    // it failed there; nothing for a direct connection.
    const std::optional<ProxyRoute>& Route() const { return route_; }

private:
    std::string Request(bool isGet, const std::string& pathAndQuery, RequestBody* body);

    std::string baseAddress_;
    ProxyCredentialLookup proxyCredentials_;
    AdministeredProxy administered_;
    int status_ = 0;
    std::optional<ProxyRoute> route_;
};

} // namespace Projectapi
