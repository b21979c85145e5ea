#include "platform/CredentialVault.h"
#include "platform/DataProtection.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

// The vault where remembered proxy credentials live: the Credential Manager on Windows (under
// Wine in CI), the protected settings on Linux.
namespace {

class CredentialVaultContract : public testing::Test {
protected:
    TestUserProfile profile;
    std::unique_ptr<platform::DataProtection> protection = platform::CreateUserDataProtection();
    // Is given *protection, so protection has to be declared above it: members are initialised in
    // declaration order and destroyed in reverse.
    std::unique_ptr<platform::CredentialVault> vault = platform::CreateUserCredentialVault(*protection);
};

TEST_F(CredentialVaultContract, KeepsReplacesAndForgetsPerTarget) {
    const std::string proxy = "proxy.corp:3128";
    const std::string other = "[fd00::1]:8080";
    EXPECT_FALSE(vault->Read(proxy));

    vault->Write(proxy, {"CORP\\j\xC3\xBCrgen",
                         "Gr\xC3\xBC\xC3\x9F"
                         "e:@ 1",
                         "http://proxy.corp:3128"});
    vault->Write(other, {"eva@CORP.EXAMPLE", "zweites", ""});
    auto kept = platform::CreateUserCredentialVault(*protection)->Read(proxy);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->user, "CORP\\j\xC3\xBCrgen");
    EXPECT_EQ(kept->secret, "Gr\xC3\xBC\xC3\x9F"
                            "e:@ 1");
    EXPECT_EQ(kept->grant, "http://proxy.corp:3128") << "what it was given for comes back with it";

    vault->Write(proxy, {"eva", "neu", ""});
    kept = vault->Read(proxy);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->user, "eva");
    EXPECT_EQ(kept->secret, "neu");
    EXPECT_EQ(kept->grant, "");

    vault->Erase(proxy);
    EXPECT_FALSE(vault->Read(proxy));
    ASSERT_TRUE(vault->Read(other)) << "forgetting one proxy keeps the others";
    EXPECT_EQ(vault->Read(other)->secret, "zweites");
    vault->Erase(other);
    vault->Erase(other);
    EXPECT_FALSE(vault->Read(other));
    EXPECT_EQ(platform::CredentialName(proxy), "Taskvale-Zaza Proxy proxy.corp:3128");
}

} // namespace
