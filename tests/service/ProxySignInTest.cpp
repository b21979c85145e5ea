// Signing in at a proxy as the user: a real MIT KDC and squid on 127.0.0.1 with Debian's
// negotiate_kerberos_auth, and for NTLM a checking acceptor (gss-ntlmssp) as squid's helper.
#include "ServiceTestFixture.h"

#include "support/KerberosRealm.h"
#include "support/SquidProxy.h"
#include "support/TempFolder.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace Projectapi;
using namespace std::chrono_literals;

namespace {

const std::string kKey = "Key123abc";
const std::string kCompanies = R"({"data":[{"id":12,"name":"Alpha"}]})";
const std::string kUser = "eva";
const std::string kPassword = "Gehe1m-Passw\xC3\xB6rt";
const std::string kService = std::string("HTTP/localhost@") + KerberosRealm::kRealm;

std::string NegotiateParams(const std::string& keytab) {
    return "auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth -k " + keytab + " -s " +
           kService +
           "\nauth_param negotiate children 2 startup=1 idle=1\nauth_param negotiate keep_alive on";
}

std::string NtlmParams() {
    return "auth_param ntlm program " TASKVALE_NTLM_ACCEPTOR "\nauth_param ntlm children 2 startup=1 idle=1";
}

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Listens on `port` of 127.0.0.1 and never answers: a KDC that takes connections and hangs.
class SilentListener {
public:
    SilentListener() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {}
    std::string HostAndPort() const {
        return "127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
};

// Takes the place of a proxy at its address and asks for Basic alone, as a rogue proxy (or one
// that answers in its place) would; it keeps every head it is sent.
class BasicOnlyProxy {
public:
    explicit BasicOnlyProxy(unsigned short port) : acceptor_(io_) {
        const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
        acceptor_.open(at.protocol());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        // The proxy that had the port may take a moment to let go of it once it has ended.
        boost::system::error_code bound;
        for (int attempt = 0; attempt < 100; ++attempt) {
            acceptor_.bind(at, bound);
            if (bound != asio::error::address_in_use)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (bound)
            throw boost::system::system_error(bound, "bind");
        acceptor_.listen();
        thread_ = std::thread([this] {
            for (;;) {
                boost::system::error_code ec;
                tcp::socket socket = acceptor_.accept(ec);
                if (ec)
                    return;
                asio::streambuf received;
                while (asio::read_until(socket, received, "\r\n\r\n", ec) > 0 && !ec) {
                    const std::string all(asio::buffers_begin(received.data()),
                                          asio::buffers_end(received.data()));
                    const std::size_t end = all.find("\r\n\r\n") + 4;
                    {
                        const std::lock_guard lock(mutex_);
                        heads_.push_back(all.substr(0, end));
                    }
                    received.consume(end);
                    asio::write(socket,
                                asio::buffer(std::string("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                                         "Proxy-Authenticate: Basic realm=\"corp\"\r\n"
                                                         "Content-Length: 0\r\n\r\n")),
                                ec);
                }
            }
        });
    }
    ~BasicOnlyProxy() {
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        thread_.join();
    }
    std::vector<std::string> Heads() const {
        const std::lock_guard lock(mutex_);
        return heads_;
    }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    std::thread thread_;
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ProxySignInTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        server.RespondWith([](const std::string&) { return Answer("200 OK", kCompanies); });
    }

    // The proxy as the environment names it, by the host name that its service principal has.
    std::string UseProxy(const SquidProxy& proxy) {
        const std::string hostPort = "localhost:" + std::to_string(proxy.Port());
        setenv("https_proxy", ("http://" + hostPort).c_str(), 1);
        return hostPort;
    }

    // The users that the NTLM acceptor knows, in a file that squid's helpers may read.
    void NtlmUsers(const std::string& lines) {
        const std::string file = (users.Path() / "ntlm-users").string();
        WriteFile(file, lines);
        chmod(users.Path().c_str(), 0755);
        chmod(file.c_str(), 0644);
        setenv("NTLM_USER_FILE", file.c_str(), 1);
    }

    void TearDown() override {
        unsetenv("NTLM_USER_FILE");
        ServiceTest::TearDown();
    }

    Reply<ProjectsList> Companies(ApiSession& session) { return Projectapi::ApiGetCompanies(session); }

    TempFolder users;
};

TEST_F(ProxySignInTest, TheUsersKerberosTicketOpensTheTunnel) {
    KerberosRealm realm;
    realm.AddUser(kUser, kPassword);
    SquidProxy proxy(server.Port(), NegotiateParams(realm.AddService("HTTP/localhost")));
    const std::string hostPort = UseProxy(proxy);
    ApiSession session = Session(kKey);

    // No ticket: the proxy's wish is told as a value that a prompt can act on.
    auto reply = Companies(session);
    ASSERT_TRUE(reply.failure);
    EXPECT_EQ(reply.failure->kind, FailureKind::EProxyError);
    EXPECT_EQ(reply.failure->status, 407);
    ASSERT_TRUE(reply.failure->proxySignIn);
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::CredentialsWanted);
    EXPECT_EQ(reply.failure->proxySignIn->proxy, hostPort);
    EXPECT_EQ(reply.failure->proxySignIn->offered, std::vector<ProxyScheme>{ProxyScheme::Negotiate});
    EXPECT_NE(reply.failure->message.find("asks for a Windows sign-in (Negotiate)"), std::string::npos)
        << reply.failure->message;

    ASSERT_TRUE(realm.Kinit(kUser, kPassword));
    const std::size_t before = proxy.Connects("localhost:" + Port());
    reply = Companies(session);
    EXPECT_FALSE(reply.failure) << reply.failure->message;
    ASSERT_EQ(reply.value.size(), 1u);
    ASSERT_TRUE(reply.route);
    EXPECT_EQ(reply.route->proxy, hostPort);
    EXPECT_EQ(reply.route->scheme, ProxyScheme::Negotiate);
    const std::string log = proxy.AwaitLogged("TCP_TUNNEL/200");
    EXPECT_NE(log.find("eva@TASKVALE.TEST"), std::string::npos) << log;
    EXPECT_LE(proxy.Connects("localhost:" + Port()) - before, 2u);
    // The service sees the request as without a proxy.
    EXPECT_EQ(server.Requests().back().find("Negotiate"), std::string::npos);
}

TEST_F(ProxySignInTest, AUserNameAndPasswordServeKerberosWithoutATicket) {
    KerberosRealm realm;
    realm.AddUser(kUser, kPassword);
    SquidProxy proxy(server.Port(), NegotiateParams(realm.AddService("HTTP/localhost")));
    const std::string hostPort = UseProxy(proxy);
    ApiSession session = Session(kKey);

    session.SetProxyCredentials(hostPort, {kUser, "wrong"}, false);
    auto reply = Companies(session);
    ASSERT_TRUE(reply.failure);
    ASSERT_TRUE(reply.failure->proxySignIn);
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::CredentialsRefused);
    EXPECT_EQ(reply.failure->proxySignIn->refused, ProxyScheme::Negotiate);
    EXPECT_EQ(reply.failure->message.find("wrong"), std::string::npos);

    session.SetProxyCredentials(hostPort, {kUser, kPassword}, false);
    reply = Companies(session);
    EXPECT_FALSE(reply.failure) << reply.failure->message;
    EXPECT_EQ(reply.value.size(), 1u);
    EXPECT_NE(proxy.AwaitLogged("TCP_TUNNEL/200").find("eva@TASKVALE.TEST"), std::string::npos);
}

// The password typed for Kerberos never goes out readably: a proxy at the same address that then
// asks for Basic alone gets nothing, and the program asks instead, which the prompt answers.
TEST_F(ProxySignInTest, APasswordGivenForKerberosNeverGoesToTheProxyAsBasic) {
    KerberosRealm realm;
    realm.AddUser(kUser, kPassword);
    auto proxy =
        std::make_unique<SquidProxy>(server.Port(), NegotiateParams(realm.AddService("HTTP/localhost")));
    const unsigned short port = proxy->Port();
    const std::string hostPort = UseProxy(*proxy);
    ApiSession session = Session(kKey);
    // As the prompt gives them when the proxy offered Negotiate alone.
    session.SetProxyCredentials(hostPort, {kUser, kPassword}, false);
    auto reply = Companies(session);
    ASSERT_FALSE(reply.failure) << reply.failure->message;
    EXPECT_EQ(reply.route->scheme, ProxyScheme::Negotiate);

    proxy.reset();
    BasicOnlyProxy rogue(port);
    reply = Companies(session);
    ASSERT_TRUE(reply.failure);
    ASSERT_TRUE(reply.failure->proxySignIn);
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::CredentialsWanted);
    EXPECT_EQ(reply.failure->proxySignIn->offered, std::vector<ProxyScheme>{ProxyScheme::Basic});
    EXPECT_EQ(reply.failure->proxySignIn->address, "http://" + hostPort);
    EXPECT_EQ(reply.failure->proxySignIn->user, kUser);
    const auto heads = rogue.Heads();
    ASSERT_FALSE(heads.empty());
    for (const std::string& head : heads)
        EXPECT_EQ(head.find("Proxy-Authorization"), std::string::npos) << head;
}

// A wrong password typed once is one failed pre-authentication at the realm, so that the account
// locks after as many typing errors as the domain allows, not half as many.
TEST_F(ProxySignInTest, AWrongPasswordIsOnePreauthenticationFailureAtTheRealm) {
    KerberosRealm realm;
    realm.AddUser(kUser, kPassword);
    SquidProxy proxy(server.Port(), NegotiateParams(realm.AddService("HTTP/localhost")));
    const std::string hostPort = UseProxy(proxy);
    ApiSession session = Session(kKey);
    session.SetProxyCredentials(hostPort, {kUser, "wrong"}, false);
    const auto reply = Companies(session);
    ASSERT_TRUE(reply.failure && reply.failure->proxySignIn);
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::CredentialsRefused);
    EXPECT_EQ(Count(realm.KdcLog(), "PREAUTH_FAILED"), 1u) << realm.KdcLog();
}

// With a ticket, and Kerberos servers that take connections and never answer, the sign-in ends
// with the bound of connecting, not when the Kerberos library gives up.
TEST_F(ProxySignInTest, KerberosServersThatNeverAnswerEndTheSignInWithTheConnectBound) {
    KerberosRealm realm;
    realm.AddUser(kUser, kPassword);
    SquidProxy proxy(server.Port(), NegotiateParams(realm.AddService("HTTP/localhost")));
    UseProxy(proxy);
    ASSERT_TRUE(realm.Kinit(kUser, kPassword));
    SilentListener kdcs[3];
    realm.ListKdcs({kdcs[0].HostAndPort(), kdcs[1].HostAndPort(), kdcs[2].HostAndPort()});
    RequestBounds bounds;
    bounds.connect = 2s;
    SetRequestBoundsForTesting(bounds);
    ApiSession session = Session(kKey);

    const auto start = std::chrono::steady_clock::now();
    const auto reply = Companies(session);
    ASSERT_TRUE(reply.failure);
    EXPECT_EQ(reply.failure->kind, FailureKind::EProxyError);
    EXPECT_NE(reply.failure->message.find("did not finish it in time"), std::string::npos)
        << reply.failure->message;
    EXPECT_FALSE(reply.failure->proxySignIn) << "nothing the user could type would help";
    // Kerberos alone waits 27 s for one such server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "the sign-in was not bounded";
}

TEST_F(ProxySignInTest, AProxyThatRefusesEveryTokenIsGivenUpOn) {
    KerberosRealm realm;
    realm.AddUser(kUser, kPassword);
    SquidProxy proxy(server.Port(), NegotiateParams(realm.StaleKeytab("HTTP/localhost")));
    UseProxy(proxy);
    ASSERT_TRUE(realm.Kinit(kUser, kPassword));
    ApiSession session = Session(kKey);

    const auto reply = Companies(session);
    ASSERT_TRUE(reply.failure);
    EXPECT_EQ(reply.failure->kind, FailureKind::EProxyError);
    EXPECT_NE(reply.failure->message.find("refused the Negotiate sign-in with the user's logon"),
              std::string::npos)
        << reply.failure->message;
    ASSERT_TRUE(reply.failure->proxySignIn);
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::LogonRefused);
    EXPECT_LE(proxy.Connects("localhost:" + Port()), 1u + ProxySignIn::kMaxLegs);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ProxySignInTest, NtlmWithTheRightPasswordOnlyAndNeverWithoutOne) {
    NtlmUsers("TASKVALE:otto:" + kPassword + "\n");
    SquidProxy proxy(server.Port(), NtlmParams());
    // The acceptor's user file is squid's; the program has no logon of its own for NTLM.
    unsetenv("NTLM_USER_FILE");
    const std::string hostPort = UseProxy(proxy);
    ApiSession session = Session(kKey);

    auto reply = Companies(session);
    ASSERT_TRUE(reply.failure && reply.failure->proxySignIn);
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::CredentialsWanted);
    EXPECT_EQ(reply.failure->proxySignIn->offered, std::vector<ProxyScheme>{ProxyScheme::Ntlm});

    session.SetProxyCredentials(hostPort, {"TASKVALE\\otto", "falsch"}, false);
    reply = Companies(session);
    ASSERT_TRUE(reply.failure && reply.failure->proxySignIn) << (reply.failure ? reply.failure->message : "");
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::CredentialsRefused);
    EXPECT_EQ(reply.failure->proxySignIn->refused, ProxyScheme::Ntlm);
    EXPECT_NE(reply.failure->message.find(
                  "refused the NTLM sign-in with the user name and password that the user gave"),
              std::string::npos)
        << reply.failure->message;

    session.SetProxyCredentials(hostPort, {"TASKVALE\\otto", kPassword}, false);
    reply = Companies(session);
    EXPECT_FALSE(reply.failure) << reply.failure->message;
    EXPECT_EQ(reply.value.size(), 1u);
    ASSERT_TRUE(reply.route);
    EXPECT_EQ(reply.route->scheme, ProxyScheme::Ntlm);
    EXPECT_NE(proxy.AwaitLogged("TCP_TUNNEL/200").find("otto"), std::string::npos);
}

TEST_F(ProxySignInTest, BasicTakesTheUserNameAndPasswordThatTheUserGave) {
    SquidProxy proxy(server.Port(), SquidProxy::Login::Basic, {{"j\xC3\xBCrgen", kPassword}});
    setenv("https_proxy", proxy.Address().c_str(), 1);
    const std::string hostPort = "127.0.0.1:" + std::to_string(proxy.Port());
    ApiSession session = Session(kKey);

    // As the prompt gives them once it said that Basic sends them readably to this proxy.
    session.SetProxyCredentials(hostPort, {"j\xC3\xBCrgen", "falsch", "http://" + hostPort}, false);
    auto reply = Companies(session);
    ASSERT_TRUE(reply.failure && reply.failure->proxySignIn);
    EXPECT_EQ(reply.failure->proxySignIn->trouble, ProxySignInTrouble::CredentialsRefused);
    EXPECT_EQ(reply.failure->proxySignIn->refused, ProxyScheme::Basic);

    session.SetProxyCredentials(hostPort, {"j\xC3\xBCrgen", kPassword, "http://" + hostPort}, false);
    reply = Companies(session);
    EXPECT_FALSE(reply.failure) << reply.failure->message;
    ASSERT_TRUE(reply.route);
    EXPECT_EQ(reply.route->scheme, ProxyScheme::Basic);
}

} // namespace

namespace {

// A proxy that offers Negotiate alone and lets negotiate_wrapper_auth route NTLM tokens to the
// NTLM acceptor: without a ticket, NTLM goes inside Negotiate, as Windows sends it.
TEST_F(ProxySignInTest, WithoutATicketNtlmGoesInsideNegotiate) {
    KerberosRealm realm;
    const std::string keytab = realm.AddService("HTTP/localhost");
    NtlmUsers("TASKVALE:otto:" + kPassword + "\n");
    SquidProxy proxy(server.Port(),
                     "auth_param negotiate program /usr/lib/squid/negotiate_wrapper_auth --ntlm " +
                         std::string(TASKVALE_NTLM_ACCEPTOR) +
                         " --kerberos /usr/lib/squid/negotiate_kerberos_auth -k " + keytab + " -s " +
                         kService +
                         "\nauth_param negotiate children 2 startup=1 idle=1\n"
                         "auth_param negotiate keep_alive on");
    unsetenv("NTLM_USER_FILE");
    const std::string hostPort = UseProxy(proxy);
    ApiSession session = Session(kKey);
    session.SetProxyCredentials(hostPort, {"TASKVALE\\otto", kPassword}, false);

    const auto reply = Companies(session);
    EXPECT_FALSE(reply.failure) << reply.failure->message;
    EXPECT_EQ(reply.value.size(), 1u);
    ASSERT_TRUE(reply.route);
    EXPECT_EQ(reply.route->scheme, ProxyScheme::Negotiate);
}

} // namespace
