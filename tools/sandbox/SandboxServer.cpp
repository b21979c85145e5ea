/*
 * Runs a small HTTPS server on one io_context, passing each request to a SandboxService and
 * sending back its answer. The constructor makes the certificates, binds the port and queues
 * Listen, but nothing is accepted until Run drives the io_context on the caller's thread or Start
 * does so on a thread of its own. Listen then starts one Serve coroutine per connection, which
 * handles a single request and closes. Stop ends the loop, and the destructor stops and joins
 * before the state goes away.
 */
#include "SandboxServer.h"

#include "SandboxCertificates.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>

namespace sandbox {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// 64 MiB, or 67,108,864 bytes. A longer body makes the read fail, which ends the session without
// an HTTP answer.
constexpr std::uint64_t kBodyLimit = 64ull * 1024 * 1024;

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Each coroutine owns what it uses, so that stopping the server mid-request and destroying
// the io_context in any order is safe.
asio::awaitable<void> Serve(tcp::socket socket, std::shared_ptr<ssl::context> tls,
                            std::shared_ptr<SandboxService> service) {
    TlsStream stream(beast::tcp_stream(std::move(socket)), *tls);
    // One deadline for the handshake, the request and the answer together, as it isn't renewed in
    // between; once it passes, the pending step throws and the coroutine ends.
    beast::get_lowest_layer(stream).expires_after(30s);
    co_await stream.async_handshake(ssl::stream_base::server, asio::use_awaitable);

    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.body_limit(kBodyLimit);
    co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
    const auto& request = parser.get();

    // Handle runs right on the io_context's thread, so other sessions wait until it returns.
    const SandboxAnswer answer =
        service->Handle({std::string(request.method_string()), std::string(request.target()),
                         std::string(request[http::field::content_type]), request.body()});
    http::response<http::string_body> response{static_cast<http::status>(answer.status), request.version()};
    response.set(http::field::server, "harbolt-sandbox");
    response.set(http::field::content_type, answer.contentType);
    response.body() = answer.body;
    response.keep_alive(false);
    // Derives Content-Length from the body, so it must follow the body's assignment.
    response.prepare_payload();
    co_await http::async_write(stream, response, asio::use_awaitable);

    // The client may drop the connection without a close_notify of its own; that is no fault.
    beast::get_lowest_layer(stream).expires_after(5s);
    // as_tuple returns the error as a value, where plain use_awaitable would throw it.
    auto [ignored] = co_await stream.async_shutdown(asio::as_tuple(asio::use_awaitable));
    (void)ignored;
}

asio::awaitable<void> Listen(tcp::acceptor acceptor, std::shared_ptr<ssl::context> tls,
                             std::shared_ptr<SandboxService> service) {
    for (;;) {
        tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
        // A broken or hostile connection ends only its own session.
        asio::co_spawn(acceptor.get_executor(), Serve(std::move(socket), tls, service),
                       [](std::exception_ptr) {});
    }
}

} // namespace

// Members are destroyed in reverse order, so the signal set goes before the io_context it is
// registered with.
struct SandboxServer::State {
    asio::io_context io{1};
    unsigned short port = 0;
    std::filesystem::path authorityFile;
    std::shared_ptr<SandboxService> service;
    std::unique_ptr<asio::signal_set> signals;
};

SandboxServer::SandboxServer(const std::filesystem::path& folder, std::string apiKey, unsigned short port)
    : state_(std::make_unique<State>()) {
    const SandboxCertificates certificates = SandboxCertificates::Make();
    state_->authorityFile = certificates.WriteAuthority(folder);
    auto tls = std::make_shared<ssl::context>(ssl::context::tls_server);
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    if (SSL_CTX_use_certificate(tls->native_handle(), certificates.server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls->native_handle(), certificates.serverKey.get()) != 1)
        throw std::runtime_error("sandbox: the server certificate cannot be used");

    // Loopback only: the sandbox is never reachable from another machine.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    tcp::acceptor acceptor(state_->io);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    // With port 0 the system picks one, so the real number is read back here. This must precede
    // the next line, where BaseAddress() already uses it.
    state_->port = acceptor.local_endpoint().port();
    state_->service = std::make_shared<SandboxService>(std::move(apiKey), BaseAddress(), folder / "uploads");
    asio::co_spawn(state_->io, Listen(std::move(acceptor), std::move(tls), state_->service), asio::detached);
}

// The thread uses state_, so it has to be joined before the members are destroyed. It is joinable
// only after Start; a Run on another thread must have returned by now.
SandboxServer::~SandboxServer() {
    Stop();
    if (thread_.joinable())
        thread_.join();
}

unsigned short SandboxServer::Port() const {
    return state_->port;
}

std::string SandboxServer::BaseAddress() const {
    return "https://localhost:" + std::to_string(Port());
}

const std::filesystem::path& SandboxServer::AuthorityFile() const {
    return state_->authorityFile;
}

SandboxService& SandboxServer::Service() {
    return *state_->service;
}

// Blocks until the io_context is stopped, since Listen always has another accept pending. Stopping
// is final: without a restart of the io_context, a later run returns at once.
void SandboxServer::Run(bool stopOnSignals) {
    if (stopOnSignals) {
        state_->signals = std::make_unique<asio::signal_set>(state_->io, SIGINT, SIGTERM);
        state_->signals->async_wait([this](const boost::system::error_code&, int) { state_->io.stop(); });
    }
    state_->io.run();
}

void SandboxServer::Start() {
    thread_ = std::thread([this] { state_->io.run(); });
}

// May be called from another thread and doesn't wait. Sessions under way are left where they are
// suspended, and their coroutines are destroyed with the io_context.
void SandboxServer::Stop() {
    state_->io.stop();
}

} // namespace sandbox
