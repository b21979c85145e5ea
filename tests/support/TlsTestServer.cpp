/*
 * Serves HTTPS on a loopback port from one background thread, one connection at a time. Tests
 * queue replies; an accepted connection takes the next one, which decides whether it is dropped,
 * stalled or answered. The request is recorded before any answer goes out, and the connection is
 * counted as served once it is over. mutex_ guards the queue, callbacks and records that the test
 * and the server thread share. On destruction stopping_ is set and the sockets are shut down, so
 * that blocked calls return and the thread can be joined.
 */
#include "TlsTestServer.h"

#include "TestCertificates.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cctype>
#include <poll.h>
#include <sys/socket.h>

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr std::size_t kReadSize = 256 * 1024;
constexpr const char* kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";

// Each failing case breaks one check alone: other.example is signed by the trusted CA but has the
// wrong name, while the self-signed certificate has the right name but no trusted issuer.
TestCertificates::Identity IdentityFor(TlsTestServer::Certificate certificate) {
    switch (certificate) {
    case TlsTestServer::Certificate::OtherHost:
        return TestCertificates::SignedByCa("other.example");
    case TlsTestServer::Certificate::Untrusted:
        return TestCertificates::SelfSigned("localhost");
    case TlsTestServer::Certificate::Localhost:
        break;
    }
    return TestCertificates::SignedByCa("localhost");
}

std::uint64_t ContentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The leading line break keeps a header such as X-Content-Length from matching. The search
    // text is 17 characters long, so the number is read from just behind the colon, and stoull
    // skips the blank: "Content-Length: 42" gives 42. Without the header the length is 0.
    const auto at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::stoull(head.substr(at + 17));
}

// Waits, without reading, until the peer has gone, the server stops or `limit` has passed;
// true when the peer has gone.
bool WaitForHangUp(int fd, const std::atomic<bool>& stopping,
                   std::chrono::milliseconds limit = std::chrono::hours(24)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    pollfd watch{fd, POLLRDHUP, 0};
    while (!stopping && std::chrono::steady_clock::now() < end) {
        // Polls in slices of 50 ms so that stopping is noticed soon. POLLRDHUP reports that the
        // peer closed its sending side; waiting request data does not wake the call. Errors also
        // count as the peer being gone.
        if (::poll(&watch, 1, 50) != 0)
            return true;
    }
    return false;
}

// Sends the answer at the pace given; true when the client hung up before the answer was sent or
// the lingering ended.
bool SendAnswer(ssl::stream<tcp::socket>& stream, int fd, const std::string& answer,
                const TlsTestServer::Pace& pace, const std::atomic<bool>& stopping) {
    if (pace.delay.count() > 0 && WaitForHangUp(fd, stopping, pace.delay))
        return true;
    error_code ec;
    if (pace.dripEvery.count() > 0) {
        for (std::size_t i = 0; i < answer.size() && !ec && !stopping; ++i) {
            // The pause precedes each byte but the first, so five bytes at 100 ms take about 400
            // ms. A hang-up in a pause is turned into an error code, which ends the loop and makes
            // the function return true below.
            if (i > 0 && WaitForHangUp(fd, stopping, pace.dripEvery))
                ec = asio::error::connection_reset;
            else
                asio::write(stream, asio::buffer(answer.data() + i, 1), ec);
        }
    } else {
        asio::write(stream, asio::buffer(answer), ec);
    }
    if (ec || (pace.linger.count() > 0 && WaitForHangUp(fd, stopping, pace.linger)))
        return true;
    // shutdown sends TLS close_notify. When it is left out, the client sees the connection end
    // without the mark that tells a finished stream from a truncated one.
    if (!pace.withoutCloseNotify)
        stream.shutdown(ec);
    return false;
}

} // namespace

// The acceptor is built on io, so io must be declared above it. connectionFd is the connection
// being served, or -1 between connections; the destructor uses it to interrupt a blocked read or
// write.
struct TlsTestServer::Impl {
    asio::io_context io;
    ssl::context tls{ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::mutex connectionMutex;
    int connectionFd = -1;

    void SetConnection(int fd) {
        std::lock_guard lock(connectionMutex);
        connectionFd = fd;
    }
};

TlsTestServer::TlsTestServer(Certificate certificate) : impl_(std::make_unique<Impl>()) {
    TestCertificates::TrustCaInThisProcess();
    const auto identity = IdentityFor(certificate);
    impl_->tls.use_certificate(asio::buffer(identity.certificatePem), ssl::context::pem);
    impl_->tls.use_private_key(asio::buffer(identity.privateKeyPem), ssl::context::pem);

    // Port 0 lets the system choose a free port, which is read back after bind. The socket listens
    // before the thread starts, so a client may connect as soon as the constructor returns.
    const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(loopback.protocol());
    impl_->acceptor.bind(loopback);
    impl_->acceptor.listen();
    port_ = impl_->acceptor.local_endpoint().port();
    thread_ = std::thread([this] { Serve(); });
}

TlsTestServer::~TlsTestServer() {
    // Set before the sockets are shut down: the woken accept fails, and the loop in Serve must
    // then find the flag set. The join comes last, as the thread uses impl_ and the other members
    // until it ends.
    stopping_ = true;
    ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
    {
        std::lock_guard lock(impl_->connectionMutex);
        if (impl_->connectionFd >= 0)
            ::shutdown(impl_->connectionFd, SHUT_RDWR);
    }
    thread_.join();
}

void TlsTestServer::Respond(std::string rawAnswer) {
    Respond(std::move(rawAnswer), Pace{});
}

void TlsTestServer::Respond(std::string rawAnswer, Pace pace) {
    Enqueue({Behaviour::Answer, std::move(rawAnswer), pace});
}

// Used for connections whose reply carries no raw answer. It stays in place until replaced and
// runs on the server thread.
void TlsTestServer::RespondWith(std::function<std::string(const std::string&)> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

void TlsTestServer::StallBeforeHandshake() {
    Enqueue({Behaviour::StallBeforeHandshake, {}, {}});
}
void TlsTestServer::HangUpBeforeHandshake() {
    Enqueue({Behaviour::HangUpBeforeHandshake, {}, {}});
}
void TlsTestServer::StallAfterRequest() {
    Enqueue({Behaviour::StallAfterRequest, {}, {}});
}
void TlsTestServer::StallReadingBody() {
    Enqueue({Behaviour::StallReadingBody, {}, {}});
}

void TlsTestServer::OnRequestHead(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    onRequestHead_ = std::move(action);
}

void TlsTestServer::KeepBodies(bool keep) {
    std::lock_guard lock(mutex_);
    keepBodies_ = keep;
}

std::string TlsTestServer::BaseAddress() const {
    return "https://localhost:" + std::to_string(port_);
}

const std::string& TlsTestServer::CaFile() const {
    return TestCertificates::CaFile();
}

std::vector<std::string> TlsTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::uint64_t TlsTestServer::BodyBytes() const {
    std::lock_guard lock(mutex_);
    return bodyBytes_;
}

void TlsTestServer::AwaitServed(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // count is a total since construction, not since the last call: after two connections,
    // AwaitServed(2) returns at once. There is no time limit.
    servedChanged_.wait(lock, [&] { return served_ >= count; });
}

std::size_t TlsTestServer::EarlyHangUps() const {
    std::lock_guard lock(mutex_);
    return earlyHangUps_;
}

void TlsTestServer::Enqueue(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

// Called once per accepted connection, so even one whose handshake fails uses up a reply. An empty
// queue yields a default Reply.
TlsTestServer::Reply TlsTestServer::NextReply() {
    std::lock_guard lock(mutex_);
    if (replies_.empty())
        return {};
    Reply reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

void TlsTestServer::Serve() {
    while (!stopping_) {
        tcp::socket socket(impl_->io);
        error_code ec;
        impl_->acceptor.accept(socket, ec);
        if (ec)
            continue;
        ServeConnection(std::move(socket));
        impl_->SetConnection(-1);
        {
            // Counted after ServeConnection has returned, so whoever wakes from AwaitServed finds
            // that connection's request and hang-up already recorded.
            std::lock_guard lock(mutex_);
            ++served_;
        }
        servedChanged_.notify_all();
    }
}

void TlsTestServer::ServeConnection(tcp::socket socket) {
    error_code ec;
    // Taken before the socket moves into the TLS stream; the move keeps the descriptor, so the
    // number remains usable for polling.
    const int fd = socket.native_handle();
    impl_->SetConnection(fd);
    Reply reply = NextReply();
    std::vector<char> buffer(kReadSize);

    if (reply.behaviour == Behaviour::HangUpBeforeHandshake)
        return;
    if (reply.behaviour == Behaviour::StallBeforeHandshake) {
        // Reads and drops the client's handshake bytes without replying. read_some returns 0 on an
        // error or when the client closes, and the destructor's shutdown ends it too.
        while (!stopping_ && socket.read_some(asio::buffer(buffer), ec) > 0) {
        }
        return;
    }

    ssl::stream<tcp::socket> stream(std::move(socket), impl_->tls);
    stream.handshake(ssl::stream_base::server, ec);
    std::string request;
    std::size_t headEnd = std::string::npos;
    // Reads until the blank line that ends the head. A read may bring the start of the body along,
    // which stays in request.
    while (!ec && (headEnd = request.find("\r\n\r\n")) == std::string::npos) {
        const std::size_t n = stream.read_some(asio::buffer(buffer), ec);
        request.append(buffer.data(), n);
    }
    if (ec)
        return;

    std::function<void()> onHead;
    bool keepBodies = true;
    {
        // Copied under the lock but called outside it, so the callback can use methods such as
        // Requests(), which lock mutex_ themselves.
        std::lock_guard lock(mutex_);
        onHead = onRequestHead_;
        keepBodies = keepBodies_;
    }
    if (onHead)
        onHead();

    const std::uint64_t bodyLength = ContentLength(request.substr(0, headEnd + 2));
    // Body bytes that came with the head. With 120 bytes read and the blank line found at 96, the
    // head ends at 100 and 20 body bytes are already here.
    std::uint64_t bodyReceived = request.size() - (headEnd + 4);
    if (reply.behaviour != Behaviour::StallReadingBody) {
        // Drops the body bytes read so far from the record; bodyReceived has counted them already.
        if (!keepBodies)
            request.resize(headEnd + 4);
        while (!ec && bodyReceived < bodyLength) {
            const std::size_t n = stream.read_some(asio::buffer(buffer), ec);
            bodyReceived += n;
            if (keepBodies)
                request.append(buffer.data(), n);
        }
    }
    {
        // Stored before the answer is sent, so a client holding its answer can rely on finding the
        // request here. A body cut short is recorded as far as it came.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        bodyBytes_ += bodyReceived;
    }

    if (reply.behaviour == Behaviour::StallReadingBody) {
        // Nothing more is read, so a large upload fills the socket buffers and the client's
        // sending stalls.
        WaitForHangUp(fd, stopping_);
    } else if (reply.behaviour == Behaviour::StallAfterRequest) {
        // Here reading goes on and the bytes are dropped; the loop ends when the client closes or
        // the destructor shuts the socket down.
        while (!ec)
            stream.read_some(asio::buffer(buffer), ec);
    } else if (!ec) {
        std::string answer;
        if (reply.raw) {
            answer = std::move(*reply.raw); // a large answer is not held twice
        } else {
            std::function<std::string(const std::string&)> respond;
            {
                // Copied so that respond runs without the lock and may call back into the server.
                std::lock_guard lock(mutex_);
                respond = answer_;
            }
            answer = respond ? respond(request) : kNotFound;
        }
        if (SendAnswer(stream, fd, answer, reply.pace, stopping_)) {
            std::lock_guard lock(mutex_);
            ++earlyHangUps_;
        }
    }
}
