#include "platform/DataProtection.h"
#include "platform/TestUserProfile.h"
#include "platform/posix/FileMode.h"
#include "support/FifoUnblocker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

class AesGcmDataProtection : public testing::Test {
protected:
    // The path below is computed from this member, so it has to be declared first.
    TestUserProfile profile;
    fs::path keyFile = profile.Folder() / "data" / "Brevant" / "Taskvale" / "protection.key";
};

TEST_F(AesGcmDataProtection, KeyIsMadeOnFirstProtectForTheUserOnly) {
    EXPECT_EQ(platform::CreateUserDataProtection()->Unprotect(std::vector<std::uint8_t>(45, 1), "API-Key"),
              std::nullopt);
    EXPECT_FALSE(fs::exists(keyFile)) << "Unprotect must not make a key";

    const auto sealed = platform::CreateUserDataProtection()->Protect("0123456789abcdef", "API-Key");
    EXPECT_EQ(fs::file_size(keyFile), 32u);
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    EXPECT_EQ(ModeOf(keyFile.parent_path()), 0700u);
    ASSERT_EQ(sealed.size(), 1 + 12 + 16 + 16u);
    EXPECT_EQ(sealed[0], 2);
}

TEST_F(AesGcmDataProtection, EveryAlteredByteIsRefused) {
    auto protection = platform::CreateUserDataProtection();
    const auto sealed = protection->Protect("secret", "API-Key");
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        auto altered = sealed;
        altered[i] ^= 0x01;
        EXPECT_EQ(protection->Unprotect(altered, "API-Key"), std::nullopt) << "byte " << i;
    }
}

TEST_F(AesGcmDataProtection, AnotherKeyCannotUnprotect) {
    const auto sealed = platform::CreateUserDataProtection()->Protect("secret", "API-Key");
    SetTestEnvironmentVariable("XDG_DATA_HOME", (profile.Folder() / "other").string());
    auto other = platform::CreateUserDataProtection();
    other->Protect("makes the other key", "API-Key");
    EXPECT_EQ(other->Unprotect(sealed, "API-Key"), std::nullopt);
}

// Such a key file blocked every save for good; what it protected is lost anyway.
TEST_F(AesGcmDataProtection, UnusableKeyFileIsSetAsideAtTheNextProtectAndSaidOnce) {
    std::unique_ptr<FifoUnblocker> fifo;
    const struct {
        const char* name;
        std::function<void()> damage;
        fs::file_type kind;
    } damages[] = {
        {"Empty", [&] { WriteTestFile(keyFile, ""); }, fs::file_type::regular},
        {"Short", [&] { WriteTestFile(keyFile, std::string(31, 'k')); }, fs::file_type::regular},
        {"Long", [&] { WriteTestFile(keyFile, std::string(33, 'k')); }, fs::file_type::regular},
        {"Folder", [&] { fs::create_directories(keyFile / "inside"); }, fs::file_type::directory},
        {"FIFO", [&] { fifo = std::make_unique<FifoUnblocker>(keyFile, std::string(32, 'k')); },
         fs::file_type::fifo},
        {"Device", [&] { fs::create_symlink("/dev/zero", keyFile); }, fs::file_type::symlink},
    };
    for (std::size_t i = 0; i < std::size(damages); ++i) {
        SCOPED_TRACE(damages[i].name);
        const bool aFile = damages[i].kind == fs::file_type::regular;
        fs::create_directories(keyFile.parent_path());
        damages[i].damage();
        const std::string damaged = aFile ? ReadTestFile(keyFile) : std::string();
        auto protection = platform::CreateUserDataProtection();

        const auto sealed = protection->Protect("secret", "API-Key");
        EXPECT_FALSE(fifo && fifo->HadToUnblock()) << "waited on the FIFO";
        fifo.reset();
        EXPECT_EQ(protection->Unprotect(sealed, "API-Key"), "secret");
        EXPECT_EQ(fs::file_size(keyFile), 32u);
        EXPECT_EQ(ModeOf(keyFile), 0600u);
        fs::path aside = keyFile;
        aside += i == 0 ? std::string(".bad") : ".bad." + std::to_string(i);
        EXPECT_EQ(aFile ? ReadTestFile(aside) : std::string(), damaged);
        EXPECT_EQ(fs::symlink_status(aside).type(), damages[i].kind);
        EXPECT_EQ(protection->TakeNotices(),
                  (std::vector<platform::Notice>{
                      {platform::Notice::Kind::KeyFileSetAside, keyFile.string(), aside.string()}}));
        protection->Protect("again", "API-Key");
        EXPECT_TRUE(protection->TakeNotices().empty());
        fs::remove(keyFile);
    }
}

TEST_F(AesGcmDataProtection, KeyFileOthersMayReadIsRestrictedWhenReadAndSaidOnce) {
    auto protection = platform::CreateUserDataProtection();
    const auto sealed = protection->Protect("secret", "API-Key");
    ASSERT_EQ(chmod(keyFile.c_str(), 0644), 0);

    EXPECT_EQ(protection->Unprotect(sealed, "API-Key"), "secret");
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    EXPECT_EQ(protection->TakeNotices(),
              (std::vector<platform::Notice>{
                  {platform::Notice::Kind::KeyFileRestricted, keyFile.string(), "0644"}}));
    EXPECT_EQ(protection->Unprotect(sealed, "API-Key"), "secret");
    EXPECT_TRUE(protection->TakeNotices().empty());
}

TEST_F(AesGcmDataProtection, ProcessesStartingTogetherShareOneKey) {
    std::vector<std::vector<std::uint8_t>> sealed(8);
    std::vector<std::thread> starters;
    for (auto& result : sealed)
        starters.emplace_back(
            [&result] { result = platform::CreateUserDataProtection()->Protect("secret", "API-Key"); });
    for (auto& starter : starters)
        starter.join();
    auto protection = platform::CreateUserDataProtection();
    for (const auto& bytes : sealed)
        EXPECT_EQ(protection->Unprotect(bytes, "API-Key"), "secret");
}

} // namespace
