#pragma once

#include "AnswerReader.h"
#include "ProxySettings.h"
#include "RequestBounds.h"
#include "ServiceAddress.h"
#include "ServiceError.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Projectapi {

class ProxySignIn;

// The I/O of one request. Each step runs as an asynchronous operation and is waited for at
// once: synchronous for the caller, yet watched by a timer so that it never blocks for ever.
class HttpsConnection : public ByteSource {
public:
    using Clock = std::chrono::steady_clock;

    // Through `proxy`'s tunnel when there is one, signing in there with `signIn` when it asks.
    // With a deadline, no step may end after it, whatever its progress.
    HttpsConnection(const ServiceAddress& address, const std::optional<ProxyServer>& proxy,
                    ProxySignIn* signIn, const RequestBounds& limits,
                    std::optional<Clock::time_point> deadline);

    ~HttpsConnection() override;

    void WriteHead(const boost::beast::http::request<boost::beast::http::empty_body>& head);

    void Write(std::string_view bytes);

    // From now on the answer is waited for up to `bound` in all, however long the service stays
    // silent in between.
    void AwaitAnswerWithin(std::chrono::milliseconds bound);

    std::size_t ReadSome(char* data, std::size_t size) override;

    // Sends close_notify without waiting for the server's: the answer is complete, and a server
    // that keeps the connection open must not hold the program. Taking the server's close_notify
    // as received lets OpenSSL finish without reading; whatever cannot be sent at once is dropped.
    void Close();

private:
    static constexpr std::size_t kMaxWritePiece = 64 * 1024;

    static boost::asio::ssl::context MakeTlsContext();

    // Resolves and connects the TCP socket; `unresolvable` and `unreachable` make the failures.
    // The name's lookup is part of connecting: it ends at the same deadline.
    template <typename Failure, typename OtherFailure>
    void Connect(const std::string& host, unsigned short port, Failure unresolvable,
                 OtherFailure unreachable);

    Clock::time_point ConnectDeadline() const;

    // HTTP/1.1 CONNECT to the service's host and port; the TLS session then runs inside the
    // tunnel, end to end with the service. A proxy that answers 407 gets the sign-in it asks for,
    // a leg per CONNECT on the same connection while the proxy keeps it open.
    void OpenTunnel(const ServiceAddress& address, const ProxyServer& proxy, ProxySignIn& signIn);

    void SendToProxy(std::string request, const ProxyServer& proxy, const std::string& target);

    // The head of the proxy's answer, and what came with it. It reads no further than the piece
    // that holds the head's end: after a 2xx head the bytes belong to the TLS session.
    std::string ReadProxyHead(const ProxyServer& proxy, const std::string& target);

    // The page that comes with a 407 is read and dropped within the bounds of any answer, so that
    // the next leg can go over the same connection; a proxy that closes it gets a new one.
    void DropRefusal(const std::string& received, const ProxyServer& proxy, const std::string& target,
                     bool closes);

    void Handshake(const ServiceAddress& address);

    static ServiceError ResolveFailure(const ServiceAddress& address);

    static ServiceError ConnectFailure(const ServiceAddress& address);

    void ThrowOnWriteFailure(const boost::system::error_code& ec) const;

    // Closes the socket when `idle` passes without progress, or the deadline passes, which ends
    // the pending operation with an error. Re-arming only when the bound passes keeps timers off
    // the path of every TLS record of a large upload.
    void Watch(std::optional<std::chrono::milliseconds> idle);

    void Done(boost::system::error_code& result, const boost::system::error_code& e);

    void Run();

    const RequestBounds& limits_;
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    boost::asio::steady_timer watchdog_;
    std::optional<Clock::time_point> deadline_;
    std::optional<Clock::time_point> requestDeadline_;
    std::optional<std::chrono::milliseconds> readIdle_;
    std::uint64_t progress_ = 0;
    std::uint64_t operation_ = 0;
    bool timedOut_ = false;
};

} // namespace Projectapi
