#include "HttpsClient.h"

#include "AnswerReader.h"
#include "ApiSession.h"
#include "HttpsConnection.h"
#include "ProxyResolver.h"
#include "ProxySignIn.h"
#include "ServiceAddress.h"

#include <boost/beast/http.hpp>

#include <optional>

namespace Projectapi {

namespace http = boost::beast::http;

namespace {

using Clock = std::chrono::steady_clock;

RequestBounds bounds;

} // namespace

const RequestBounds& CurrentRequestBounds() {
    return bounds;
}

void SetRequestBoundsForTesting(const RequestBounds& value) {
    bounds = value;
}

HttpsClient::HttpsClient(std::string baseAddress, ProxyCredentialLookup proxyCredentials,
                         AdministeredProxy administered)
    : baseAddress_(std::move(baseAddress)), proxyCredentials_(std::move(proxyCredentials)),
      administered_(std::move(administered)) {}

HttpsClient::HttpsClient(const ApiSession& session)
    : HttpsClient(session.BaseAddress(), session.ProxyCredentialsLookup(), session.Proxy()) {}

std::string HttpsClient::Get(const std::string& pathAndQuery) {
    return Request(true, pathAndQuery, nullptr);
}

std::string HttpsClient::Post(const std::string& pathAndQuery, RequestBody* body) {
    return Request(false, pathAndQuery, body);
}

std::string HttpsClient::Request(bool isGet, const std::string& pathAndQuery, RequestBody* body) {
    status_ = 0;
    route_.reset();
    const ServiceAddress address = ServiceAddress::Parse(baseAddress_);
    // An upload takes as long as its bytes keep moving; every other request is bounded as a whole.
    const std::optional<Clock::time_point> deadline =
        body ? std::nullopt : std::optional(Clock::now() + bounds.wholeRequest);
    const std::optional<ProxyServer> proxy = ProxyFor(address, administered_);
    std::optional<ProxySignIn> signIn;
    if (proxy) {
        signIn.emplace(*proxy, proxyCredentials_ ? proxyCredentials_(proxy->HostAndPort()) : std::nullopt);
        route_ = ProxyRoute{proxy->HostAndPort(), std::nullopt, proxy->origin};
    }
    // The route names the sign-in tried, whether the tunnel opened or not.
    struct NoteScheme {
        std::optional<ProxyRoute>& route;
        const std::optional<ProxySignIn>& signIn;
        ~NoteScheme() {
            if (route && signIn)
                route->scheme = signIn->Scheme();
        }
    } noteScheme{route_, signIn};
    HttpsConnection connection(address, proxy, signIn ? &*signIn : nullptr, bounds, deadline);

    http::request<http::empty_body> head{isGet ? http::verb::get : http::verb::post, pathAndQuery, 11};
    head.set(http::field::host, address.HostHeader());
    if (body) {
        head.set(http::field::content_type, body->ContentType());
        head.set(http::field::content_length, std::to_string(body->Length()));
    }
    connection.WriteHead(head);
    if (body) {
        body->SendTo([&](std::string_view bytes) { connection.Write(bytes); });
        connection.AwaitAnswerWithin(bounds.uploadAnswer);
    }

    AnswerReader reader(connection);
    status_ = reader.ReadHead();
    if (isGet && status_ != 200)
        throw ServiceError(FailureKind::EHTTPClient,
                           "Unexpected response status code: " + std::to_string(status_), status_);
    std::string answer = reader.ReadBody();
    connection.Close();
    return answer;
}

} // namespace Projectapi
