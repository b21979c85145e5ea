// Requests through a real proxy (squid on 127.0.0.1) that the environment names: the tunnel,
// its failures with what the proxy answered, and the bounds that apply while it is set up.
#include "ServiceTestFixture.h"

#include "support/ProcessMemory.h"
#include "support/SquidProxy.h"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <optional>
#include <thread>

using namespace Projectapi;
using namespace std::chrono_literals;

namespace {

const std::string kKey = "Key123abc";
const std::string kCompanies = R"({"data":[{"id":12,"name":"Alpha"}]})";
// The user and password of the proxy that wants a login, and both as its address carries them.
const SquidProxy::User kUser{"j\xC3\xBCrgen.maier", "p@ss:w/rd%\xC3\xA4 #?&"};
const std::string kUserInAddress = "j%C3%BCrgen.maier:p%40ss%3Aw%2Frd%25%C3%A4%20%23%3F%26";

std::optional<ServiceError> FailureOf(const std::function<void()>& request) {
    try {
        request();
    } catch (const ServiceError& failure) {
        return failure;
    }
    return std::nullopt;
}

// "http://user:password@127.0.0.1:PORT"
std::string WithUser(const SquidProxy& proxy, const std::string& userInfo) {
    return "http://" + userInfo + "@127.0.0.1:" + std::to_string(proxy.Port());
}

// Accepts connections and never answers, as a proxy that has hung would.
class SilentProxy {
public:
    SilentProxy() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        thread_ = std::thread([this] {
            boost::system::error_code ec;
            while (!ec)
                held_.push_back(acceptor_.accept(ec));
        });
    }
    ~SilentProxy() {
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        thread_.join();
    }
    std::string Address() const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<boost::asio::ip::tcp::socket> held_;
    std::thread thread_;
};

} // namespace

TEST_F(ServiceTest, RequestsGoThroughTheProxyThatTheEnvironmentNames) {
    SquidProxy proxy(server.Port());
    server.RespondWith([](const std::string&) { return Answer("200 OK", kCompanies); });
    const std::string connect = "CONNECT localhost:" + Port();
    std::size_t tunnels = 0;
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        SCOPED_TRACE(variable);
        ClearProxyVariables();
        setenv(variable, proxy.Address().c_str(), 1);
        EXPECT_EQ(HttpsClient(server.BaseAddress()).Get("/api/v1/company?api_token=" + kKey), kCompanies);
        // The service sees the request as without a proxy, byte for byte.
        EXPECT_EQ(server.Requests().back(), "GET /api/v1/company?api_token=" + kKey +
                                                " HTTP/1.1\r\nHost: localhost:" + Port() + "\r\n\r\n");
        const std::string log = proxy.AwaitLogged(connect, ++tunnels);
        EXPECT_NE(log.find("TCP_TUNNEL/200"), std::string::npos) << log;
    }
    // A lower-case variable comes before an upper-case one.
    setenv("https_proxy", proxy.Address().c_str(), 1);
    setenv("HTTPS_PROXY", "http://proxy.invalid:3128", 1);
    EXPECT_EQ(HttpsClient(server.BaseAddress()).Get("/api/v1/company?api_token=" + kKey), kCompanies);
    proxy.AwaitLogged(connect, ++tunnels);
}

// A proxy that the IT department fixed comes before the environment's; a preset one stands only
// where nothing names a proxy. The client says which way each request went, without a login.
TEST_F(ServiceTest, AnAdministeredProxyIsFixedBeforeTheEnvironmentAndPresetAfterIt) {
    SquidProxy proxy(server.Port());
    SilentProxy unused;
    server.RespondWith([](const std::string&) { return Answer("200 OK", kCompanies); });
    const std::string connect = "CONNECT localhost:" + Port();
    const std::string viaSquid = "proxy 127.0.0.1:" + std::to_string(proxy.Port());
    const struct {
        const char* environment;
        AdministeredProxy administered;
        std::string route;
    } cases[] = {
        {"unused", {proxy.Address(), ""}, viaSquid + " (from the IT department's policy), sign-in none"},
        {nullptr, {"", proxy.Address()}, viaSquid + " (from the IT department's preset), sign-in none"},
        {"squid", {"", unused.Address()}, viaSquid + " (from https_proxy), sign-in none"},
    };
    std::size_t tunnels = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        ClearProxyVariables();
        if (c.environment)
            setenv("https_proxy",
                   std::string(c.environment) == "squid" ? proxy.Address().c_str() : unused.Address().c_str(),
                   1);
        HttpsClient client(server.BaseAddress(), {}, c.administered);
        EXPECT_EQ(client.Get("/api/v1/company?api_token=" + kKey), kCompanies);
        EXPECT_EQ(RouteText(client.Route()), c.route);
        proxy.AwaitLogged(connect, ++tunnels);
    }
    ClearProxyVariables();
    HttpsClient direct(server.BaseAddress());
    direct.Get("/api/v1/company?api_token=" + kKey);
    EXPECT_EQ(RouteText(direct.Route()), "direct");
}

TEST_F(ServiceTest, NoProxyConnectsDirectly) {
    SilentProxy unused;
    setenv("https_proxy", unused.Address().c_str(), 1);
    server.RespondWith([](const std::string&) { return Answer("200 OK", kCompanies); });
    for (const char* noProxy : {"localhost", ".localhost", "*", "other.example, localhost"}) {
        SCOPED_TRACE(noProxy);
        setenv("no_proxy", noProxy, 1);
        EXPECT_EQ(HttpsClient(server.BaseAddress()).Get("/api/v1/company?api_token=" + kKey), kCompanies);
    }
    setenv("NO_PROXY", ("localhost:" + Port()).c_str(), 1);
    unsetenv("no_proxy");
    EXPECT_EQ(HttpsClient(server.BaseAddress()).Get("/api/v1/company?api_token=" + kKey), kCompanies);
}

TEST_F(ServiceTest, ProxyLoginFromTheAddressInUtf8) {
    SquidProxy proxy(server.Port(), SquidProxy::Login::Basic, {kUser});
    server.RespondWith([](const std::string&) { return Answer("200 OK", kCompanies); });
    setenv("https_proxy", WithUser(proxy, kUserInAddress).c_str(), 1);
    EXPECT_EQ(HttpsClient(server.BaseAddress()).Get("/api/v1/company?api_token=" + kKey), kCompanies);
    const std::string log = proxy.AwaitLogged("CONNECT localhost:" + Port());
    EXPECT_NE(log.find("TCP_TUNNEL/200"), std::string::npos) << log;
    // The service sees no trace of the proxy's login.
    EXPECT_EQ(server.Requests().back().find("Proxy-"), std::string::npos);
}

TEST_F(ServiceTest, ProxyThatRefusesFailsWithItsAnswer) {
    SquidProxy basic(server.Port(), SquidProxy::Login::Basic, {kUser});
    SquidProxy windows(server.Port(), SquidProxy::Login::Windows);
    TlsTestServer elsewhere;
    const auto named = [](const SquidProxy& proxy) {
        return "Proxy 127.0.0.1:" + std::to_string(proxy.Port()) + " (from https_proxy)";
    };
    struct Case {
        const char* name;
        std::string proxyAddress;
        std::string baseAddress;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no login given", basic.Address(), server.BaseAddress(), 407,
         named(basic) + " asks for a user name and password: give them in the proxy's address "
                        "(http://user:password@host:port): 407 Proxy Authentication Required"},
        {"wrong password", WithUser(basic, "j%C3%BCrgen.maier:wrong-secret"), server.BaseAddress(), 407,
         named(basic) + " refused the user name and password given in the proxy's address: 407 Proxy "
                        "Authentication Required"},
        // The address's user name and password go to NTLM when the proxy wants no Basic; squid's
        // fake helper answers with a challenge that NTLM rightly refuses.
        {"Windows sign-in with a malformed challenge", WithUser(windows, kUserInAddress),
         server.BaseAddress(), 407,
         named(windows) + " asks for a sign-in with NTLM, which could not be made ("},
        // CONNECT is allowed to the test server's port only.
        {"tunnel refused", WithUser(basic, kUserInAddress), elsewhere.BaseAddress(), 403,
         named(basic) + " refused the connection to localhost:" + std::to_string(elsewhere.Port()) +
             ": 403 Forbidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("https_proxy", c.proxyAddress.c_str(), 1);
        const auto failure =
            FailureOf([&] { HttpsClient(c.baseAddress).Get("/api/v1/company?api_token=" + kKey); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), Projectapi::FailureKind::EProxyError);
        if (c.message.back() == '(')
            EXPECT_EQ(failure->message().rfind(c.message, 0), 0u) << failure->message();
        else
            EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->status(), c.status);
        EXPECT_EQ(failure->message().find("wrong-secret"), std::string::npos);
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(elsewhere.Requests().empty());

    // The user sees it in the program's error report.
    setenv("https_proxy", basic.Address().c_str(), 1);
    ApiMarkRead(kKey, "7");
    EXPECT_EQ(shown, std::vector<std::string>{"File handling error occurred at ASNAR. Details: EProxyError/" +
                                              cases[0].message});
}

TEST_F(ServiceTest, ProxyFailuresBeforeTheTunnelNameTheProxy) {
    SilentProxy silent;
    const std::string silentHostPort = silent.Address().substr(7);
    struct Case {
        const char* name;
        std::string proxyAddress;
        RequestBounds bounds;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unresolvable",
         "http://proxy.invalid:3128",
         {},
         "Host name resolution for proxy \"proxy.invalid\" (from https_proxy) failed."},
        // The bounds of connecting, and of the whole request, cover the tunnel's set-up.
        {"never answers, connect bound",
         silent.Address(),
         {.connect = 300ms},
         "Proxy " + silentHostPort +
             " (from https_proxy) did not answer the request to connect to localhost:" + Port()},
        {"never answers, whole request",
         silent.Address(),
         {.wholeRequest = 300ms},
         "Proxy " + silentHostPort +
             " (from https_proxy) did not answer the request to connect to localhost:" + Port()},
        {"SOCKS",
         "socks5://127.0.0.1:1080",
         {},
         "SOCKS proxy \"socks5://127.0.0.1:1080\" (from https_proxy) is not supported: only http:// proxies "
         "are"},
        {"https proxy",
         "https://user:secret@127.0.0.1:3129",
         {},
         "Proxy \"https://127.0.0.1:3129\" (from https_proxy) is not supported: only http:// proxies are"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRequestBoundsForTesting(c.bounds);
        setenv("https_proxy", c.proxyAddress.c_str(), 1);
        const auto failure = FailureOf([&] { HttpsClient(server.BaseAddress()).Get("/api/v1/company"); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), Projectapi::FailureKind::EProxyError);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->status(), 0);
    }
    // Never a silent direct connection.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ServiceTest, LargeUploadStreamsThroughTheProxy) {
    SquidProxy proxy(server.Port());
    setenv("https_proxy", proxy.Address().c_str(), 1);
    constexpr std::uint64_t kFileBytes = 128ull * 1024 * 1024;
    const std::string path = WriteFile("large.velta", "");
    std::filesystem::resize_file(path, kFileBytes);
    server.KeepBodies(false);
    server.Respond(Answer("201 Created", R"({"company_id":3,"links":{"web":{"self":"https://x/p/9"}}})"));

    const long long before = ResetPeak();
    EXPECT_EQ(ApiUploadFile(kKey, "3", path), "https://x/p/9");
    const long long added = PeakGrowthSince(before);

    EXPECT_TRUE(shown.empty());
    EXPECT_GT(server.BodyBytes(), kFileBytes);
    EXPECT_NE(proxy.AwaitLogged("CONNECT localhost:" + Port()).find("TCP_TUNNEL/200"), std::string::npos);
    // Streamed as without a proxy: the file never sits in memory, whole or in large part.
    if (kResidentMemoryMeasurable) {
        EXPECT_LT(added, 32ll * 1024 * 1024) << "peak resident memory grew by " << added << " bytes";
    }
}
