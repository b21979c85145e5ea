// An API key kept before values were bound to their purpose (Linux's key file): the program reads
// it, and its next save binds it to the setting it is, or puts it into the desktop's keyring.
#include "ShellFixture.h"

#include "support/UnboundSecret.h"

namespace {

using Save = ShellFixture;

TEST_F(Save, AKeyOfTheOlderUnboundFormIsReadAndSavedBoundToItsPurpose) {
    protection->Protect("makes the key file", "API-Key");
    const std::string keyFile = ReadFile(home / "data" / "Brevant" / "Taskvale" / "protection.key");
    SettingsKey()->WriteBinary("API-Key", SealedUnbound(keyFile, "older-key-1234567"));
    auto program = Start();
    EXPECT_EQ(program->Session().ApiKey(), "older-key-1234567");
    program->FormTrayIcon().Menu1ItemHideClick();
    auto store = Store(platform::StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    const auto saved = store->ReadBinary("API-Key");
    EXPECT_FALSE(protection->Outdated(saved));
    EXPECT_EQ(protection->Unprotect(saved, "API-Key"), "older-key-1234567");
    EXPECT_EQ(protection->Unprotect(saved, "Proxy proxy.corp:3128"), std::nullopt);
}

} // namespace
