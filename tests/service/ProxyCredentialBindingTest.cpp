// Which credentials a proxy's 407 may take as Basic, which carries the password readably: only
// those given for Basic at this very proxy (its scheme, host and port), or those in its address.
#include "service/ProxySignIn.h"
#include "service/ServiceError.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Projectapi;

namespace {

const ProxyTunnel::Answer kBasicOnly = ProxyTunnel::ParseAnswer(
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"corp\"\r\n\r\n");

TEST(ProxyCredentialBinding, BasicTakesOnlyCredentialsGivenForBasicAtThisProxy) {
    const ProxyServer proxy = ParseProxyAddress("http://proxy.corp:3128", "https_proxy");
    ASSERT_EQ(proxy.Address(), "http://proxy.corp:3128");
    const struct {
        const char* name;
        std::string basicTo;
        bool sent;
    } cases[] = {
        {"for a Windows sign-in", "", false},
        {"for Basic at another port", "http://proxy.corp:8080", false},
        {"for Basic at another host", "http://other.corp:3128", false},
        {"for Basic over another scheme", "https://proxy.corp:3128", false},
        {"for Basic at this proxy", "http://proxy.corp:3128", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProxySignIn signIn(proxy, ProxyCredentials("eva", "Geheim-1", c.basicTo));
        EXPECT_EQ(signIn.Opening(), "");
        try {
            const std::string authorization = signIn.Answer(kBasicOnly);
            EXPECT_TRUE(c.sent) << authorization;
            EXPECT_EQ(authorization, "Basic " + ProxyTunnel::Base64("eva:Geheim-1"));
        } catch (const ServiceError& failure) {
            EXPECT_FALSE(c.sent) << failure.message();
            ASSERT_TRUE(failure.proxySignIn());
            // The prompt asks, with the user name given before, and says where Basic would go.
            EXPECT_EQ(failure.proxySignIn()->trouble, ProxySignInTrouble::CredentialsWanted);
            EXPECT_EQ(failure.proxySignIn()->user, "eva");
            EXPECT_EQ(failure.proxySignIn()->address, "http://proxy.corp:3128");
            EXPECT_EQ(failure.proxySignIn()->offered, std::vector<ProxyScheme>{ProxyScheme::Basic});
            EXPECT_EQ(failure.message().find("Geheim"), std::string::npos);
        }
    }
    // Those in the proxy's address are Basic's by the address's own form.
    const ProxyServer withLogin = ParseProxyAddress("http://eva:Geheim-1@proxy.corp:3128", "https_proxy");
    EXPECT_EQ(ProxySignIn(withLogin, std::nullopt).Opening(), "Basic " + ProxyTunnel::Base64("eva:Geheim-1"));
}

} // namespace
