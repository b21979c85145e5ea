#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

// An HTTPS server on 127.0.0.1 (port chosen by the system) for tests and benchmarks. It serves
// one connection at a time on its own thread, records each request's raw bytes and answers with
// raw bytes as scripted, so that any status, framing or malformation can be produced. Every
// answer ends with the server closing the connection.
//
// Constructing it trusts the test CA in this process (SSL_CERT_FILE, see TestCertificates).
class TlsTestServer {
public:
    enum class Certificate {
        Localhost, // signed by the test CA for "localhost"
        OtherHost, // signed by the test CA for another host name
        Untrusted, // self-signed for "localhost"
    };

    explicit TlsTestServer(Certificate certificate = Certificate::Localhost);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    // How a scripted answer is sent: after a delay, a byte at a time, or followed by an idle
    // connection that the server keeps open (no close_notify) until the client hangs up or the
    // lingering ends; and whether the connection then ends with TLS's close_notify or with a
    // bare TCP close, as a cut connection would.
    struct Pace {
        std::chrono::milliseconds delay{0};
        std::chrono::milliseconds dripEvery{0};
        std::chrono::milliseconds linger{0};
        bool withoutCloseNotify = false;
    };

    // Scripted replies are used one per connection, in order. Once they are used up, the
    // function given to RespondWith answers, or else "404 Not Found".
    void Respond(std::string rawAnswer);
    void Respond(std::string rawAnswer, Pace pace);
    void RespondWith(std::function<std::string(const std::string& request)> answer);
    // The next connection is accepted and then hears nothing, not even the TLS handshake.
    void StallBeforeHandshake();
    // The next connection is accepted and closed at once, as an unreachable service fails.
    void HangUpBeforeHandshake();
    // The next connection's request is read whole, and no answer follows.
    void StallAfterRequest();
    // Only the head of the next connection's request is read; the body is left unread.
    void StallReadingBody();

    // Runs on the server's thread each time a request head has arrived, before its body is read.
    void OnRequestHead(std::function<void()> action);
    // With false, requests are recorded without their bodies (for large uploads); BodyBytes()
    // still counts them.
    void KeepBodies(bool keep);

    unsigned short Port() const { return port_; }
    std::string BaseAddress() const; // "https://localhost:PORT"
    const std::string& CaFile() const;
    std::vector<std::string> Requests() const;
    std::uint64_t BodyBytes() const;
    // Blocks until `count` connections in all have been served to their end.
    void AwaitServed(std::size_t count) const;
    // Connections whose client hung up before the server had sent the whole answer or had ended
    // its lingering.
    std::size_t EarlyHangUps() const;

private:
    enum class Behaviour {
        Answer,
        StallBeforeHandshake,
        HangUpBeforeHandshake,
        StallAfterRequest,
        StallReadingBody
    };
    struct Reply {
        Behaviour behaviour = Behaviour::Answer;
        std::optional<std::string> raw; // none: RespondWith's function answers
        Pace pace;
    };
    struct Impl;

    void Enqueue(Reply reply);
    Reply NextReply();
    void Serve();
    void ServeConnection(boost::asio::ip::tcp::socket socket);

    std::unique_ptr<Impl> impl_;
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::function<std::string(const std::string&)> answer_;
    std::function<void()> onRequestHead_;
    bool keepBodies_ = true;
    std::vector<std::string> requests_;
    std::uint64_t bodyBytes_ = 0;
    std::size_t served_ = 0;
    std::size_t earlyHangUps_ = 0;
    mutable std::condition_variable servedChanged_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
