#include "HttpsClient.h"

#include "AnswerReader.h"
#include "ApiSession.h"
#include "NameLookup.h"
#include "ProxyResolver.h"
#include "ProxySignIn.h"
#include "ProxyTunnel.h"
#include "ServiceAddress.h"
#include "ServiceError.h"
#include "SystemTrustStore.h"
#include "TcpKeepAlive.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <optional>

namespace Projectapi {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

using Clock = std::chrono::steady_clock;

RequestBounds bounds;

ServiceError ReadFailure() {
    return ServiceError(FailureKind::EHTTPClient, "Error reading data from socket");
}

// The I/O of one request. Each step runs as an asynchronous operation and is waited for at
// once: synchronous for the caller, yet watched by a timer so that it never blocks for ever.
class Connection : public ByteSource {
public:
    // Through `proxy`'s tunnel when there is one, signing in there with `signIn` when it asks.
    // With a deadline, no step may end after it, whatever its progress.
    Connection(const ServiceAddress& address, const std::optional<ProxyServer>& proxy, ProxySignIn* signIn,
               const RequestBounds& limits, std::optional<Clock::time_point> deadline)
        : limits_(limits), tls_(MakeTlsContext()), stream_(io_, tls_), watchdog_(io_), deadline_(deadline),
          requestDeadline_(deadline), readIdle_(limits.noProgress) {
        // Everything up to the end of the TLS handshake is connecting, the tunnel included; each
        // further leg of a proxy's sign-in is bounded as connecting is.
        deadline_ = ConnectDeadline();
        if (proxy)
            OpenTunnel(address, *proxy, *signIn);
        else
            Connect(
                address.host, address.port, [&] { return ResolveFailure(address); },
                [&] { return ConnectFailure(address); });
        Handshake(address);
        deadline_ = deadline;
    }

    ~Connection() override {
        error_code ignored;
        stream_.lowest_layer().close(ignored);
    }

    void WriteHead(const http::request<http::empty_body>& head) {
        error_code ec;
        Watch(limits_.noProgress);
        http::async_write(stream_, head, [&](error_code e, std::size_t) { Done(ec, e); });
        Run();
        ThrowOnWriteFailure(ec);
    }

    void Write(std::string_view bytes) {
        error_code ec;
        Watch(limits_.noProgress);
        // Each partial write counts as progress, so only a write that moves nothing times out.
        const auto countProgress = [this](const error_code& e, std::size_t) -> std::size_t {
            ++progress_;
            return e ? 0 : kMaxWritePiece;
        };
        asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()), countProgress,
                          [&](error_code e, std::size_t) { Done(ec, e); });
        Run();
        ThrowOnWriteFailure(ec);
    }

    // From now on the answer is waited for up to `bound` in all, however long the service stays
    // silent in between.
    void AwaitAnswerWithin(std::chrono::milliseconds bound) {
        deadline_ = Clock::now() + bound;
        readIdle_.reset();
    }

    std::size_t ReadSome(char* data, std::size_t size) override {
        error_code ec;
        std::size_t received = 0;
        Watch(readIdle_);
        stream_.async_read_some(asio::buffer(data, size), [&](error_code e, std::size_t n) {
            Done(ec, e);
            received = n;
        });
        Run();
        if (timedOut_)
            throw ReadFailure();
        // Only a TLS close (close_notify) ends the stream; a bare TCP close may be an attacker's or
        // a broken network's cut, which must not pass for the end of a close-delimited answer.
        if (ec == asio::error::eof)
            return 0;
        if (ec)
            throw ReadFailure();
        return received;
    }

    // Sends close_notify without waiting for the server's: the answer is complete, and a server
    // that keeps the connection open must not hold the program. Taking the server's close_notify
    // as received lets OpenSSL finish without reading; whatever cannot be sent at once is dropped.
    void Close() {
        SSL* ssl = stream_.native_handle();
        SSL_set_shutdown(ssl, SSL_get_shutdown(ssl) | SSL_RECEIVED_SHUTDOWN);
        stream_.async_shutdown([](error_code) {});
        io_.restart();
        io_.poll();
        error_code ignored;
        stream_.lowest_layer().close(ignored);
        io_.poll();
    }

private:
    static constexpr std::size_t kMaxWritePiece = 64 * 1024;

    static ssl::context MakeTlsContext() {
        const auto failure = [] {
            return ServiceError(FailureKind::EInOutError, "Could not initialize OpenSSL library");
        };
        if (OPENSSL_init_ssl(TlsLibraryOptions(), nullptr) != 1)
            throw failure();
        try {
            ssl::context context(ssl::context::tls_client);
            if (SSL_CTX_set_cipher_list(context.native_handle(), "DEFAULT") != 1)
                throw failure();
            error_code ignored; // without a readable store every verification fails, as it should
            context.set_default_verify_paths(ignored);
            AddSystemTrustedRoots(context.native_handle());
            context.set_verify_mode(ssl::verify_peer);
            return context;
        } catch (const boost::system::system_error&) {
            throw failure();
        }
    }

    // Resolves and connects the TCP socket; `unresolvable` and `unreachable` make the failures.
    // The name's lookup is part of connecting: it ends at the same deadline.
    template <typename Failure, typename OtherFailure>
    void Connect(const std::string& host, unsigned short port, Failure unresolvable,
                 OtherFailure unreachable) {
        const auto endpoints = LookUpHost(host, port, *deadline_);
        if (!endpoints)
            throw unresolvable();
        error_code ec;
        Watch(std::nullopt);
        asio::async_connect(stream_.lowest_layer(), *endpoints,
                            [&](error_code e, const tcp::endpoint&) { Done(ec, e); });
        Run();
        if (ec)
            throw unreachable();
        // The head, the part header and the closing boundary are small writes of their own;
        // Nagle's algorithm would hold each back until the last one is acknowledged.
        stream_.lowest_layer().set_option(tcp::no_delay(true), ec);
        EnableKeepAlive(stream_.next_layer(), KeepAlive{});
    }

    Clock::time_point ConnectDeadline() const {
        const Clock::time_point connectBy = Clock::now() + limits_.connect;
        return requestDeadline_ ? std::min(*requestDeadline_, connectBy) : connectBy;
    }

    // HTTP/1.1 CONNECT to the service's host and port; the TLS session then runs inside the
    // tunnel, end to end with the service. A proxy that answers 407 gets the sign-in it asks for,
    // a leg per CONNECT on the same connection while the proxy keeps it open.
    void OpenTunnel(const ServiceAddress& address, const ProxyServer& proxy, ProxySignIn& signIn) {
        const std::string target = address.HostAndPort();
        std::string authorization = signIn.Opening();
        for (bool firstLeg = true;; firstLeg = false) {
            if (!firstLeg)
                deadline_ = ConnectDeadline();
            if (!stream_.lowest_layer().is_open())
                Connect(
                    proxy.host, proxy.port, [&] { return ProxyTunnel::Unresolvable(proxy); },
                    [&] { return ProxyTunnel::Unreachable(proxy); });
            SendToProxy(ProxyTunnel::Request(target, authorization), proxy, target);
            Wipe(authorization);

            const std::string received = ReadProxyHead(proxy, target);
            const std::size_t headEnd = ProxyTunnel::HeadEnd(received);
            const ProxyTunnel::Answer answer =
                ProxyTunnel::ParseAnswer(std::string_view(received).substr(0, headEnd));
            if (answer.status != 407) {
                ProxyTunnel::CheckAnswer(answer, proxy, target);
                if (headEnd != received.size())
                    throw ProxyTunnel::BadAnswer(proxy, "sent data ahead of the tunnel");
                return;
            }
            authorization = signIn.Answer(answer);
            DropRefusal(received, proxy, target, answer.closes);
        }
    }

    void SendToProxy(std::string request, const ProxyServer& proxy, const std::string& target) {
        error_code ec;
        Watch(std::nullopt);
        asio::async_write(stream_.next_layer(), asio::buffer(request),
                          [&](error_code e, std::size_t) { Done(ec, e); });
        Run();
        Wipe(request);
        if (ec)
            throw ProxyTunnel::NoAnswer(proxy, target);
    }

    // The head of the proxy's answer, and what came with it. It reads no further than the piece
    // that holds the head's end: after a 2xx head the bytes belong to the TLS session.
    std::string ReadProxyHead(const ProxyServer& proxy, const std::string& target) {
        std::string received;
        error_code ec;
        while (ProxyTunnel::HeadEnd(received) == std::string::npos) {
            if (received.size() >= ProxyTunnel::kMaxAnswerHeadBytes)
                throw ProxyTunnel::BadAnswer(proxy, "answered CONNECT with a head over " +
                                                        std::to_string(ProxyTunnel::kMaxAnswerHeadBytes) +
                                                        " bytes");
            char piece[1024];
            std::size_t count = 0;
            Watch(std::nullopt);
            stream_.next_layer().async_read_some(
                asio::buffer(piece,
                             std::min(sizeof piece, ProxyTunnel::kMaxAnswerHeadBytes - received.size())),
                [&](error_code e, std::size_t n) {
                    Done(ec, e);
                    count = n;
                });
            Run();
            received.append(piece, count);
            if (ec && ProxyTunnel::HeadEnd(received) == std::string::npos)
                throw ProxyTunnel::NoAnswer(proxy, target);
        }
        return received;
    }

    // The page that comes with a 407 is read and dropped within the bounds of any answer, so that
    // the next leg can go over the same connection; a proxy that closes it gets a new one.
    void DropRefusal(const std::string& received, const ProxyServer& proxy, const std::string& target,
                     bool closes) {
        class Refusal : public ByteSource {
        public:
            Refusal(Connection& connection, const std::string& received)
                : connection_(connection), pending_(received) {}
            std::size_t ReadSome(char* data, std::size_t size) override {
                if (!pending_.empty()) {
                    const std::size_t count = std::min(size, pending_.size());
                    std::copy_n(pending_.data(), count, data);
                    pending_.remove_prefix(count);
                    return count;
                }
                error_code ec;
                std::size_t count = 0;
                connection_.Watch(std::nullopt);
                connection_.stream_.next_layer().async_read_some(asio::buffer(data, size),
                                                                 [&](error_code e, std::size_t n) {
                                                                     connection_.Done(ec, e);
                                                                     count = n;
                                                                 });
                connection_.Run();
                if (ec == asio::error::eof) {
                    ended = true;
                    return 0;
                }
                if (ec)
                    throw ReadFailure();
                return count;
            }
            bool ended = false;

        private:
            Connection& connection_;
            std::string_view pending_;
        } refusal(*this, received);
        try {
            AnswerReader reader(refusal);
            reader.ReadHead();
            reader.ReadBody();
        } catch (const ServiceError&) {
            throw ProxyTunnel::NoAnswer(proxy, target);
        }
        if (closes || refusal.ended) {
            error_code ignored;
            stream_.lowest_layer().close(ignored);
        }
    }

    void Handshake(const ServiceAddress& address) {
        if (SSL_set_tlsext_host_name(stream_.native_handle(), address.host.c_str()) != 1 ||
            SSL_set1_host(stream_.native_handle(), address.host.c_str()) != 1)
            throw ConnectFailure(address);
        error_code ec;
        Watch(std::nullopt);
        stream_.async_handshake(ssl::stream_base::client, [&](error_code e) { Done(ec, e); });
        Run();
        if (ec)
            throw ConnectFailure(address);
    }

    static ServiceError ResolveFailure(const ServiceAddress& address) {
        return ServiceError(FailureKind::ESocketError,
                            "Host name resolution for \"" + address.host + "\" failed.");
    }

    static ServiceError ConnectFailure(const ServiceAddress& address) {
        return ServiceError(FailureKind::ESocketError, "Connect to " + address.HostAndPort() + " failed.");
    }

    void ThrowOnWriteFailure(const error_code& ec) const {
        if (timedOut_)
            throw ReadFailure();
        if (ec)
            throw ServiceError(FailureKind::EHTTPClient, "Error writing data to socket");
    }

    // Closes the socket when `idle` passes without progress, or the deadline passes, which ends
    // the pending operation with an error. Re-arming only when the bound passes keeps timers off
    // the path of every TLS record of a large upload.
    void Watch(std::optional<std::chrono::milliseconds> idle) {
        Clock::time_point expiry = deadline_.value_or(Clock::time_point::max());
        if (idle)
            expiry = std::min(expiry, Clock::now() + *idle);
        watchdog_.expires_at(expiry);
        watchdog_.async_wait([this, idle, seen = progress_, operation = operation_](error_code e) {
            // A bound that passes just as its operation completes finds a newer operation.
            if (e || operation != operation_)
                return;
            const bool pastDeadline = deadline_ && Clock::now() >= *deadline_;
            if (!pastDeadline && progress_ != seen)
                return Watch(idle);
            timedOut_ = true;
            error_code ignored;
            stream_.lowest_layer().close(ignored);
        });
    }

    void Done(error_code& result, const error_code& e) {
        result = e;
        ++operation_;
        watchdog_.cancel();
    }

    void Run() {
        io_.restart();
        io_.run();
    }

    const RequestBounds& limits_;
    asio::io_context io_;
    ssl::context tls_;
    ssl::stream<tcp::socket> stream_;
    asio::steady_timer watchdog_;
    std::optional<Clock::time_point> deadline_;
    std::optional<Clock::time_point> requestDeadline_;
    std::optional<std::chrono::milliseconds> readIdle_;
    std::uint64_t progress_ = 0;
    std::uint64_t operation_ = 0;
    bool timedOut_ = false;
};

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
    Connection connection(address, proxy, signIn ? &*signIn : nullptr, bounds, deadline);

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
