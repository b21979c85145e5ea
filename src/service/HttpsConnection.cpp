#include "HttpsConnection.h"

#include "NameLookup.h"
#include "ProxySignIn.h"
#include "ProxyTunnel.h"
#include "SystemTrustStore.h"
#include "TcpKeepAlive.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <openssl/ssl.h>

#include <algorithm>

namespace Projectapi {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = HttpsConnection::Clock;

namespace {

ServiceError ReadFailure() {
    return ServiceError(FailureKind::EHTTPClient, "Error reading data from socket");
}

} // namespace

HttpsConnection::HttpsConnection(const ServiceAddress& address, const std::optional<ProxyServer>& proxy,
                                 ProxySignIn* signIn, const RequestBounds& limits,
                                 std::optional<Clock::time_point> deadline)
    : limits_(limits), tls_(MakeTlsContext()), stream_(io_, tls_), watchdog_(io_), deadline_(deadline),
      requestDeadline_(deadline), readIdle_(limits.noProgress) {
    // Everything up to the end of the TLS handshake is connecting: the tunnel and every leg of a
    // proxy's sign-in, the security library's own waits included.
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

HttpsConnection::~HttpsConnection() {
    error_code ignored;
    stream_.lowest_layer().close(ignored);
}

void HttpsConnection::WriteHead(const http::request<http::empty_body>& head) {
    error_code ec;
    Watch(limits_.noProgress);
    http::async_write(stream_, head, [&](error_code e, std::size_t) { Done(ec, e); });
    Run();
    ThrowOnWriteFailure(ec);
}

void HttpsConnection::Write(std::string_view bytes) {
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

void HttpsConnection::AwaitAnswerWithin(std::chrono::milliseconds bound) {
    deadline_ = Clock::now() + bound;
    readIdle_.reset();
}

std::size_t HttpsConnection::ReadSome(char* data, std::size_t size) {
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

void HttpsConnection::Close() {
    SSL* ssl = stream_.native_handle();
    SSL_set_shutdown(ssl, SSL_get_shutdown(ssl) | SSL_RECEIVED_SHUTDOWN);
    stream_.async_shutdown([](error_code) {});
    io_.restart();
    io_.poll();
    error_code ignored;
    stream_.lowest_layer().close(ignored);
    io_.poll();
}

ssl::context HttpsConnection::MakeTlsContext() {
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

template <typename Failure, typename OtherFailure>
void HttpsConnection::Connect(const std::string& host, unsigned short port, Failure unresolvable,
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

Clock::time_point HttpsConnection::ConnectDeadline() const {
    const Clock::time_point connectBy = Clock::now() + limits_.connect;
    return requestDeadline_ ? std::min(*requestDeadline_, connectBy) : connectBy;
}

void HttpsConnection::OpenTunnel(const ServiceAddress& address, const ProxyServer& proxy,
                                 ProxySignIn& signIn) {
    const std::string target = address.HostAndPort();
    std::string authorization = signIn.Opening();
    for (;;) {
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
        authorization = signIn.Answer(answer, *deadline_);
        DropRefusal(received, proxy, target, answer.closes);
    }
}

void HttpsConnection::SendToProxy(std::string request, const ProxyServer& proxy, const std::string& target) {
    error_code ec;
    Watch(std::nullopt);
    asio::async_write(stream_.next_layer(), asio::buffer(request),
                      [&](error_code e, std::size_t) { Done(ec, e); });
    Run();
    Wipe(request);
    if (ec)
        throw ProxyTunnel::NoAnswer(proxy, target);
}

std::string HttpsConnection::ReadProxyHead(const ProxyServer& proxy, const std::string& target) {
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
            asio::buffer(piece, std::min(sizeof piece, ProxyTunnel::kMaxAnswerHeadBytes - received.size())),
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

void HttpsConnection::DropRefusal(const std::string& received, const ProxyServer& proxy,
                                  const std::string& target, bool closes) {
    class Refusal : public ByteSource {
    public:
        Refusal(HttpsConnection& connection, const std::string& received)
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
        HttpsConnection& connection_;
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

void HttpsConnection::Handshake(const ServiceAddress& address) {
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

ServiceError HttpsConnection::ResolveFailure(const ServiceAddress& address) {
    return ServiceError(FailureKind::ESocketError,
                        "Host name resolution for \"" + address.host + "\" failed.");
}

ServiceError HttpsConnection::ConnectFailure(const ServiceAddress& address) {
    return ServiceError(FailureKind::ESocketError, "Connect to " + address.HostAndPort() + " failed.");
}

void HttpsConnection::ThrowOnWriteFailure(const error_code& ec) const {
    if (timedOut_)
        throw ReadFailure();
    if (ec)
        throw ServiceError(FailureKind::EHTTPClient, "Error writing data to socket");
}

void HttpsConnection::Watch(std::optional<std::chrono::milliseconds> idle) {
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

void HttpsConnection::Done(error_code& result, const error_code& e) {
    result = e;
    ++operation_;
    watchdog_.cancel();
}

void HttpsConnection::Run() {
    io_.restart();
    io_.run();
}
} // namespace Projectapi
