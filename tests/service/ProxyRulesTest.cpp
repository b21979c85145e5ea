// Which proxy a request takes: the environment's variables, no_proxy, the proxy addresses, the
// Windows proxy and bypass lists, and the words of the CONNECT tunnel.
#include "service/InternetOptionsRules.h"
#include "service/ProxySettings.h"
#include "service/ProxySignIn.h"
#include "service/ProxyTunnel.h"
#include "service/ServiceError.h"

#include <gtest/gtest.h>

#include <map>

using namespace Projectapi;

TEST(ProxyRulesTest, NoProxyExemptsTheHostsItNames) {
    struct Case {
        const char* noProxy;
        const char* host;
        unsigned short port;
        bool exempt;
    };
    const Case cases[] = {
        {"", "harbolt.example", 443, false},
        {"*", "harbolt.example", 443, true},
        {"harbolt.example", "harbolt.example", 443, true},
        {"harbolt.example", "api.harbolt.example", 443, true},
        {"harbolt.example", "notharbolt.example", 443, false},
        {"harbolt.example", "harbolt.example.org", 443, false},
        {".harbolt.example", "harbolt.example", 443, true},
        {".harbolt.example", "a.b.harbolt.example", 443, true},
        {"*.harbolt.example", "api.harbolt.example", 443, true},
        {"HARBOLT.Example.", "harbolt.example", 443, true},
        {"harbolt.example", "HarBolt.EXAMPLE.", 443, true},
        {"other.example, harbolt.example", "harbolt.example", 443, true},
        {"other.example harbolt.example", "harbolt.example", 443, true},
        {" other.example ,, ", "harbolt.example", 443, false},
        {"harbolt.example:443", "harbolt.example", 443, true},
        {"harbolt.example:8443", "harbolt.example", 443, false},
        {"127.0.0.1", "127.0.0.1", 8443, true},
        {"127.0.0.1", "localhost", 8443, false},
        {"127.0.0.1:8443", "127.0.0.1", 8443, true},
        {"10.0.0.0/8", "10.20.30.40", 443, true},
        {"10.0.0.0/8", "11.0.0.1", 443, false},
        {"10.0.0.0/8", "harbolt.example", 443, false},
        {"::1", "::1", 443, true},
        {"[::1]:443", "::1", 443, true},
        {"fd00::/8", "fd12::1", 443, true},
        {"localhost", "localhost", 8443, true},
        {"*x", "harbolt.example", 443, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoProxyExempts(c.noProxy, c.host, c.port), c.exempt)
            << "no_proxy=\"" << c.noProxy << "\" host " << c.host << ":" << c.port;
}

TEST(ProxyRulesTest, ProxyAddressesAreReadAsToolsWriteThem) {
    struct Case {
        const char* address;
        const char* hostAndPort;
        std::optional<std::string> user;
        std::string password;
    };
    const Case cases[] = {
        {"http://proxy.corp:3128", "proxy.corp:3128", std::nullopt, ""},
        {"proxy.corp:3128", "proxy.corp:3128", std::nullopt, ""},
        {"HTTP://proxy.corp:3128/", "proxy.corp:3128", std::nullopt, ""},
        {"  http://proxy.corp  ", "proxy.corp:80", std::nullopt, ""},
        {"http://[::1]:3128", "[::1]:3128", std::nullopt, ""},
        {"http://j%C3%BCrgen:p%40ss%3Aw%2Frd%25@proxy.corp:8080", "proxy.corp:8080", "j\xC3\xBCrgen",
         "p@ss:w/rd%"},
        {"http://user@proxy.corp:8080", "proxy.corp:8080", "user", ""},
        {"http://user:pa:ss@word@proxy.corp:8080", "proxy.corp:8080", "user", "pa:ss@word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const ProxyServer proxy = ParseProxyAddress(c.address, "https_proxy");
        EXPECT_EQ(proxy.HostAndPort(), c.hostAndPort);
        EXPECT_EQ(proxy.user, c.user);
        EXPECT_EQ(proxy.password, c.password);
        EXPECT_EQ(proxy.origin, "https_proxy");
    }
}

TEST(ProxyRulesTest, UnusableProxyAddressesFailByNameWithoutCredentials) {
    struct Case {
        const char* address;
        const char* message;
    };
    const Case cases[] = {
        {"https://user:secret@proxy.corp:443",
         "Proxy \"https://proxy.corp:443\" (from all_proxy) is not supported: only http:// proxies are"},
        {"socks5://user:secret@proxy.corp:1080", "SOCKS proxy \"socks5://proxy.corp:1080\" (from all_proxy) "
                                                 "is not supported: only http:// proxies are"},
        {"socks5h://proxy.corp",
         "SOCKS proxy \"socks5h://proxy.corp\" (from all_proxy) is not supported: only "
         "http:// proxies are"},
        {"http://user:secret@proxy.corp:99999",
         "Invalid proxy address \"http://proxy.corp:99999\" (from all_proxy)"},
        {"http://user:se%ZZcret@proxy.corp:3128",
         "Invalid proxy address \"http://proxy.corp:3128\" (from all_proxy)"},
        {"http://pro xy:3128", "Invalid proxy address \"http://pro xy:3128\" (from all_proxy)"},
        {"http://:3128", "Invalid proxy address \"http://:3128\" (from all_proxy)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        try {
            ParseProxyAddress(c.address, "all_proxy");
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EProxyError);
            EXPECT_EQ(failure.message(), c.message);
            EXPECT_EQ(failure.message().find("secret"), std::string::npos);
            EXPECT_EQ(failure.status(), 0);
        }
    }
}

// A password may hold "/", "?", "#", "://" and "@" unencoded: the credentials reach up to the
// last "@", and whatever cannot be read is named by its host part alone.
TEST(ProxyRulesTest, CredentialsReachUpToTheLastAtAndNeverIntoAMessage) {
    struct Readable {
        const char* address;
        const char* hostAndPort;
        const char* user;
        const char* password;
    };
    const Readable readable[] = {
        {"http://alice:s3cr/et@127.0.0.1:3128", "127.0.0.1:3128", "alice", "s3cr/et"},
        {"http://alice:pw#s3cret@127.0.0.1:3128", "127.0.0.1:3128", "alice", "pw#s3cret"},
        {"http://alice:pw://s3cret@127.0.0.1:3128", "127.0.0.1:3128", "alice", "pw://s3cret"},
        {"http://alice:pw?s3cret@127.0.0.1:3128/", "127.0.0.1:3128", "alice", "pw?s3cret"},
        {"alice:pw://s3cret@127.0.0.1:3128", "127.0.0.1:3128", "alice", "pw://s3cret"},
        {"http://al/ice@proxy.corp", "proxy.corp:80", "al/ice", ""},
    };
    for (const Readable& c : readable) {
        SCOPED_TRACE(c.address);
        const std::optional<ProxyServer> proxy = ProxyFromVariables(
            [&](const char* name) { return std::string(name) == "https_proxy" ? c.address : ""; },
            "harbolt.example", 443);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(proxy->HostAndPort(), c.hostAndPort);
        EXPECT_EQ(proxy->user, std::optional<std::string>(c.user));
        EXPECT_EQ(proxy->password, c.password);
    }

    struct Unreadable {
        const char* address;
        const char* message;
    };
    const Unreadable unreadable[] = {
        {"socks5://alice:pw?s3cret@127.0.0.1:1080",
         "SOCKS proxy \"socks5://127.0.0.1:1080\" (from https_proxy) is not supported: only http:// proxies "
         "are"},
        {"https://alice:s3cr/et@proxy.corp",
         "Proxy \"https://proxy.corp\" (from https_proxy) is not supported: only http:// proxies are"},
        {"alice://s3cret@proxy.corp:3128",
         "Proxy \"proxy.corp:3128\" (from https_proxy) is not supported: only http:// proxies are"},
        {"http://alice:s3cr/et@127.0.0.1:99999",
         "Invalid proxy address \"http://127.0.0.1:99999\" (from https_proxy)"},
        {"http://alice:s3%ZZcr/et@127.0.0.1:3128",
         "Invalid proxy address \"http://127.0.0.1:3128\" (from https_proxy)"},
        {"http://alice:s3cr#et@", "Invalid proxy address \"http://\" (from https_proxy)"},
        {"alice:pw://s3cret@pro\nxy:3128", "Invalid proxy address \"pro?xy:3128\" (from https_proxy)"},
    };
    for (const Unreadable& c : unreadable) {
        SCOPED_TRACE(c.address);
        try {
            ProxyFromVariables(
                [&](const char* name) { return std::string(name) == "https_proxy" ? c.address : ""; },
                "harbolt.example", 443);
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EProxyError);
            EXPECT_EQ(failure.message(), c.message);
            for (const char* secret : {"alice", "s3cr", "pw"})
                EXPECT_EQ(failure.message().find(secret), std::string::npos) << secret;
        }
    }
}

TEST(ProxyRulesTest, EnvironmentVariablesCountInTheToolsOrder) {
    using Variables = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Variables variables;
        std::optional<std::string> proxy; // "" for a direct connection that no_proxy asks for
    };
    const Case cases[] = {
        {"nothing set", {}, std::nullopt},
        {"http_proxy alone does not serve https", {{"http_proxy", "http://a:1"}}, std::nullopt},
        {"lower case", {{"https_proxy", "http://a:1"}}, "a:1"},
        {"upper case", {{"HTTPS_PROXY", "http://b:2"}}, "b:2"},
        {"lower case first", {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}}, "a:1"},
        {"all_proxy", {{"all_proxy", "http://c:3"}}, "c:3"},
        {"ALL_PROXY", {{"ALL_PROXY", "http://d:4"}}, "d:4"},
        {"https before all", {{"HTTPS_PROXY", "http://b:2"}, {"all_proxy", "http://c:3"}}, "b:2"},
        {"empty counts as unset", {{"https_proxy", " "}, {"ALL_PROXY", "http://d:4"}}, "d:4"},
        {"no_proxy", {{"https_proxy", "http://a:1"}, {"no_proxy", "harbolt.example"}}, ""},
        {"NO_PROXY", {{"https_proxy", "http://a:1"}, {"NO_PROXY", ".example"}}, ""},
        {"no_proxy first", {{"https_proxy", "http://a:1"}, {"no_proxy", "other"}, {"NO_PROXY", "*"}}, "a:1"},
        {"exempt host skips an unusable proxy", {{"https_proxy", "socks5://s:1"}, {"no_proxy", "*"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lookup = [&](const char* name) {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? std::string() : found->second;
        };
        const auto proxy = ProxyFromVariables(lookup, "harbolt.example", 443);
        ASSERT_EQ(proxy.has_value(), c.proxy.has_value());
        if (proxy) {
            EXPECT_EQ(proxy->host.empty() ? "" : proxy->HostAndPort(), *c.proxy);
        }
    }
}

TEST(ProxyRulesTest, WindowsProxyListsServeHttpsByScheme) {
    struct Case {
        const char* list;
        const char* proxy;
    };
    const Case cases[] = {
        {"proxy.corp:8080", "proxy.corp:8080"},
        {"http=h:80;https=s:443;ftp=f:21", "s:443"},
        {"http=h:80 https=s:443", "s:443"},
        {"HTTPS=s:443", "s:443"},
        {"http=h:80;ftp=f:21", ""},
        {"socks=s:1080", "socks://s:1080"},
        {"https=s:443;socks=k:1080", "s:443"},
        {"p1:1;p2:2", "p1:1"},
        {"http://proxy.corp:8080", "http://proxy.corp:8080"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InternetOptions::HttpsProxyFromList(c.list), c.proxy) << c.list;
}

TEST(ProxyRulesTest, WindowsBypassListExemptsHosts) {
    struct Case {
        const char* bypass;
        const char* host;
        unsigned short port;
        bool exempt;
    };
    const Case cases[] = {
        {"", "harbolt.example", 443, false},
        {"<local>", "intranet", 443, true},
        {"<local>", "harbolt.example", 443, false},
        {"<local>", "localhost", 8443, true},
        {"*.example", "harbolt.example", 443, true},
        {"*.EXAMPLE", "Harbolt.example", 443, true},
        {"*.example", "example", 443, false},
        {"harbolt.example", "harbolt.example", 443, true},
        {"harbolt.example", "api.harbolt.example", 443, false},
        {"10.*", "10.1.2.3", 443, true},
        {"other;*bolt*", "harbolt.example", 443, true},
        {"https://harbolt.example", "harbolt.example", 443, true},
        {"http://harbolt.example", "harbolt.example", 443, false},
        {"harbolt.example:8443", "harbolt.example", 8443, true},
        {"harbolt.example:8443", "harbolt.example", 443, false},
        {"<-loopback>", "127.0.0.1", 443, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InternetOptions::BypassListExempts(c.bypass, c.host, c.port), c.exempt)
            << "\"" << c.bypass << "\" " << c.host << ":" << c.port;
}

TEST(ProxyRulesTest, ConnectRequestCarriesBasicCredentialsInUtf8) {
    ProxyServer proxy = ParseProxyAddress("http://j%C3%BCrgen:p%40ss%3Aw@proxy.corp:3128", "https_proxy");
    // base64 of "jürgen:p@ss:w" in UTF-8
    EXPECT_EQ(ProxyTunnel::Request("harbolt.example:443", ProxySignIn(proxy, std::nullopt).Opening()),
              "CONNECT harbolt.example:443 HTTP/1.1\r\nHost: harbolt.example:443\r\n"
              "Proxy-Authorization: Basic asO8cmdlbjpwQHNzOnc=\r\n\r\n");
    proxy.user.reset();
    EXPECT_EQ(ProxyTunnel::Request("harbolt.example:443", ProxySignIn(proxy, std::nullopt).Opening()),
              "CONNECT harbolt.example:443 HTTP/1.1\r\nHost: harbolt.example:443\r\n\r\n");
}

TEST(ProxyRulesTest, ChallengesAreReadWithTheirTokens) {
    const ProxyTunnel::Answer answer = ProxyTunnel::ParseAnswer(
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"a, b\", NTLM "
        "TlRMTVNTUAACAAAA\r\nproxy-authenticate: Negotiate\r\nProxy-Connection: close\r\n\r\n");
    EXPECT_EQ(answer.status, 407);
    ASSERT_TRUE(answer.ChallengeOf("ntlm"));
    EXPECT_EQ(answer.ChallengeOf("ntlm")->token, "TlRMTVNTUAACAAAA");
    ASSERT_TRUE(answer.ChallengeOf("negotiate"));
    EXPECT_EQ(answer.ChallengeOf("negotiate")->token, "");
    EXPECT_TRUE(answer.ChallengeOf("basic"));
    EXPECT_TRUE(answer.closes);
    EXPECT_FALSE(ProxyTunnel::ParseAnswer("HTTP/1.1 407 x\r\n\r\n").closes);
    EXPECT_TRUE(ProxyTunnel::ParseAnswer("HTTP/1.0 407 x\r\n\r\n").closes);
    EXPECT_EQ(ProxyTunnel::FromBase64(ProxyTunnel::Base64(std::string("\0\xFFz", 3))),
              std::string("\0\xFFz", 3));
    EXPECT_FALSE(ProxyTunnel::FromBase64("not base64"));
}

TEST(ProxyRulesTest, RefusedTunnelsNameTheProxyAndItsAnswer) {
    ProxyServer withLogin = ParseProxyAddress("http://u:secret@proxy.corp:3128", "HTTPS_PROXY");
    ProxyServer without = ParseProxyAddress("http://proxy.corp:3128", "HTTPS_PROXY");
    const std::string proxy = "Proxy proxy.corp:3128 (from HTTPS_PROXY)";
    struct Case {
        const char* name;
        const ProxyServer& server;
        std::string head;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"forbidden", without, "HTTP/1.1 403 Forbidden\r\nContent-Length: 3\r\n\r\n", 403,
         proxy + " refused the connection to harbolt.example:443: 403 Forbidden"},
        {"login wanted", without,
         "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n", 407,
         proxy + " asks for a user name and password: give them in the proxy's address "
                 "(http://user:password@host:port): 407 Proxy Authentication Required"},
        {"login refused", withLogin,
         "HTTP/1.1 407 Denied\r\nProxy-Authenticate: Basic realm=\"x\", NTLM\r\n\r\n", 407,
         proxy + " refused the user name and password given in the proxy's address: 407"},
        {"Windows sign-in without a logon", without,
         "HTTP/1.1 407 Denied\r\nproxy-authenticate: Negotiate\r\nProxy-Authenticate: NTLM\r\n\r\n", 407,
         proxy + " asks for a Windows sign-in (Negotiate or NTLM), for which the user has no usable logon or "
                 "Kerberos ticket ("},
        {"unknown scheme", without, "HTTP/1.1 407 Denied\r\nProxy-Authenticate: Digest realm=\"x\"\r\n\r\n",
         407,
         proxy + " asks for a sign-in that the program does not offer (digest): it must let the program "
                 "through, or accept Negotiate, NTLM or Basic: 407"},
        {"not HTTP", without, "SSH-2.0-OpenSSH\r\n\r\n", 0, proxy + " gave no valid answer to CONNECT"},
        {"control characters", without, "HTTP/1.1 502 Bad\x1B[31m\r\n\r\n", 502,
         proxy + " refused the connection to harbolt.example:443: 502"},
        {"words in place of the reason", without,
         "HTTP/1.1 407 bob:Geheim99\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n", 407,
         proxy + " asks for a user name and password: give them in the proxy's address "
                 "(http://user:password@host:port): 407"},
        {"words in place of the version", without, "HTTP/bob:Geheim99 403 Forbidden\r\n\r\n", 403,
         proxy + " refused the connection to harbolt.example:443: 403 Forbidden"},
        {"standard phrase in other letters", without, "HTTP/1.0 403 forbidden\r\n\r\n", 403,
         proxy + " refused the connection to harbolt.example:443: 403 Forbidden"},
        {"standard phrase of another code", without, "HTTP/1.1 403 Bad Gateway\r\n\r\n", 403,
         proxy + " refused the connection to harbolt.example:443: 403"},
        {"no HTTP at all", without, "bob:Geheim99\r\n\r\n", 0, proxy + " gave no valid answer to CONNECT"},
    };
    // No ticket and no NTLM user file: the user has no logon that serves.
    setenv("KRB5CCNAME", "FILE:/nonexistent/taskvale-ccache", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const ProxyTunnel::Answer answer = ProxyTunnel::ParseAnswer(c.head);
            if (answer.status == 407) {
                ProxySignIn signIn(c.server, std::nullopt);
                signIn.Opening();
                signIn.Answer(answer);
            } else {
                ProxyTunnel::CheckAnswer(answer, c.server, "harbolt.example:443");
            }
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EProxyError);
            if (c.message.back() == '(')
                EXPECT_EQ(failure.message().rfind(c.message, 0), 0u) << failure.message();
            else
                EXPECT_EQ(failure.message(), c.message);
            EXPECT_EQ(failure.status(), c.status);
            EXPECT_EQ(failure.message().find("Geheim"), std::string::npos);
        }
    }
    unsetenv("KRB5CCNAME");
    EXPECT_NO_THROW(ProxyTunnel::CheckAnswer(
        ProxyTunnel::ParseAnswer("HTTP/1.0 200 Connection established\r\n\r\n"), without, "h:443"));
}
