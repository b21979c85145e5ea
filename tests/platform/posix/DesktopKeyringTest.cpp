// Where the API key and the proxy credentials live on a Linux desktop: in its keyring where a
// Secret Service provider runs (GNOME Keyring on a session bus of the test's own, unlocked for the
// test), otherwise in the key file's form, each value bound to its purpose; values of the older,
// unbound form are still read and move on.
#include "platform/CredentialVault.h"
#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"
#include "platform/TestUserProfile.h"
#include "support/SecretServiceSession.h"
#include "support/UnboundSecret.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProxyKey = "\\Software\\Brevant\\Taskvale\\Proxy";
const std::vector<std::uint8_t> kInKeyring{0x10};

std::vector<std::uint8_t> SealedUnbound(const fs::path& keyFile, const std::string& plain) {
    const std::string key = ReadTestFile(keyFile);
    EXPECT_EQ(key.size(), 32u);
    return ::SealedUnbound(key, plain);
}

std::vector<std::uint8_t> StoredProxyValue(const std::string& target) {
    auto store = platform::OpenSettingsStore(platform::RootKey::CurrentUser, platform::StoreAccess::Read);
    return store->OpenKeyReadOnly(kProxyKey) ? store->ReadBinary(target) : std::vector<std::uint8_t>();
}

void StoreProxyValue(const std::string& target, const std::vector<std::uint8_t>& value) {
    auto store = platform::OpenSettingsStore(platform::RootKey::CurrentUser, platform::StoreAccess::Write);
    ASSERT_TRUE(store->OpenKey(kProxyKey, true));
    store->WriteBinary(target, value);
    store->CloseKey();
}

class DesktopKeyring : public testing::Test {
protected:
    void Start(SecretServiceSession::Provider provider) {
        std::string whyNot;
        session = SecretServiceSession::Start(profile.Folder() / "bus", provider, whyNot);
        if (!session)
            GTEST_SKIP() << whyNot;
        protection = platform::CreateUserDataProtection();
        vault = platform::CreateUserCredentialVault(*protection);
    }

    TestUserProfile profile;
    fs::path keyFile = profile.Folder() / "data" / "Brevant" / "Taskvale" / "protection.key";
    fs::path storeFile = profile.Folder() / "config" / "Brevant" / "Taskvale.json";
    std::unique_ptr<SecretServiceSession> session;
    std::unique_ptr<platform::DataProtection> protection;
    std::unique_ptr<platform::CredentialVault> vault;
};

TEST_F(DesktopKeyring, WithoutAProviderTheFileKeepsEachValueBoundToItsPurpose) {
    Start(SecretServiceSession::Provider::None);
    const auto sealed = protection->Protect("Gehe1m", "Proxy proxy.corp:3128");
    ASSERT_NE(sealed, kInKeyring);
    EXPECT_EQ(sealed[0], 2);
    EXPECT_EQ(protection->Unprotect(sealed, "Proxy proxy.corp:3128"), "Gehe1m");
    for (const char* other : {"Proxy other.corp:3128", "Proxy proxy.corp:8080", "API-Key", ""})
        EXPECT_EQ(protection->Unprotect(sealed, other), std::nullopt) << other;
    EXPECT_FALSE(protection->Outdated(sealed));

    // The older form is read for whatever it stands, and is outdated.
    const auto unbound = SealedUnbound(keyFile, "AlterKey0123456789");
    EXPECT_EQ(protection->Unprotect(unbound, "API-Key"), "AlterKey0123456789");
    EXPECT_TRUE(protection->Outdated(unbound));

    // A remembered credential copied to another proxy's entry is refused there.
    vault->Write("proxy.corp:3128", {"eva", "Gehe1m", "http://proxy.corp:3128"});
    StoreProxyValue("rogue.corp:3128", StoredProxyValue("proxy.corp:3128"));
    EXPECT_FALSE(vault->Read("rogue.corp:3128"));
    ASSERT_TRUE(vault->Read("proxy.corp:3128"));

    // One of the older form is read, carries no grant, and is bound to its proxy when read.
    StoreProxyValue("old.corp:3128", SealedUnbound(keyFile, std::string("otto\0Alt-1", 10)));
    const auto old = vault->Read("old.corp:3128");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->user, "otto");
    EXPECT_EQ(old->secret, "Alt-1");
    EXPECT_EQ(old->grant, "");
    EXPECT_EQ(StoredProxyValue("old.corp:3128")[0], 2);
    EXPECT_EQ(vault->Read("old.corp:3128")->secret, "Alt-1");
}

TEST_F(DesktopKeyring, WhereGnomeKeyringRunsTheSecretsLiveThere) {
    Start(SecretServiceSession::Provider::GnomeKeyring);
    const std::string key(64, 'k');
    const auto sealed = protection->Protect(key, "API-Key");
    EXPECT_EQ(sealed, kInKeyring) << "the settings hold a marker, not the key";
    EXPECT_FALSE(fs::exists(keyFile)) << "no key file is needed";
    EXPECT_EQ(protection->Unprotect(sealed, "API-Key"), key);
    EXPECT_EQ(platform::CreateUserDataProtection()->Unprotect(sealed, "API-Key"), key);

    vault->Write("proxy.corp:3128", {"otto.keller", "Gehe1m-\xC3\xB6", "http://proxy.corp:3128"});
    EXPECT_EQ(StoredProxyValue("proxy.corp:3128"), kInKeyring);
    EXPECT_EQ(ReadTestFile(storeFile).find("otto"), std::string::npos);
    auto kept = vault->Read("proxy.corp:3128");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->user, "otto.keller");
    EXPECT_EQ(kept->secret, "Gehe1m-\xC3\xB6");
    EXPECT_EQ(kept->grant, "http://proxy.corp:3128");
    // The marker copied to another proxy's entry finds nothing of that proxy's.
    StoreProxyValue("rogue.corp:3128", kInKeyring);
    EXPECT_FALSE(vault->Read("rogue.corp:3128"));
    vault->Erase("proxy.corp:3128");
    EXPECT_FALSE(vault->Read("proxy.corp:3128"));
    EXPECT_EQ(protection->Unprotect(kInKeyring, "Proxy proxy.corp:3128"), std::nullopt)
        << "erased in the keyring";

    // Another profile of the same user (a demonstration's) keeps its own.
    SetTestEnvironmentVariable("XDG_CONFIG_HOME", (profile.Folder() / "demo").string());
    auto demo = platform::CreateUserDataProtection();
    EXPECT_EQ(demo->Unprotect(sealed, "API-Key"), std::nullopt);
    const auto notices = demo->TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, platform::Notice::Kind::KeyringUnreadable);
    EXPECT_EQ(notices[0].file, "Taskvale-Zaza API-Key");
}

TEST_F(DesktopKeyring, ValuesOfTheFileMoveIntoTheKeyringOnceItRuns) {
    Start(SecretServiceSession::Provider::GnomeKeyring);
    // Kept while no provider ran: the older form, and the bound one.
    session->StopProvider();
    vault->Write("bound.corp:3128", {"eva", "Gebunden", ""});
    const auto bound = StoredProxyValue("bound.corp:3128");
    ASSERT_EQ(bound[0], 2);
    StoreProxyValue("old.corp:3128", SealedUnbound(keyFile, std::string("otto\0Alt-1", 10)));

    std::string whyNot;
    session.reset();
    session = SecretServiceSession::Start(profile.Folder() / "bus2",
                                          SecretServiceSession::Provider::GnomeKeyring, whyNot);
    ASSERT_TRUE(session) << whyNot;
    EXPECT_TRUE(protection->Outdated(bound));
    EXPECT_EQ(vault->Read("bound.corp:3128")->secret, "Gebunden");
    EXPECT_EQ(vault->Read("old.corp:3128")->secret, "Alt-1");
    EXPECT_EQ(StoredProxyValue("bound.corp:3128"), kInKeyring);
    EXPECT_EQ(StoredProxyValue("old.corp:3128"), kInKeyring);
    EXPECT_EQ(vault->Read("old.corp:3128")->user, "otto");

    // A keyring that went away gives nothing, says so, and does not hold the program.
    session->StopProvider();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(vault->Read("old.corp:3128"));
    EXPECT_EQ(protection->Unprotect(kInKeyring, "API-Key"), std::nullopt);
    EXPECT_EQ(protection->TakeNotices().size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

} // namespace
