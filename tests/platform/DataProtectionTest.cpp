#include "platform/DataProtection.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

namespace {

class DataProtectionContract : public testing::Test {
protected:
    TestUserProfile profile;
    std::unique_ptr<platform::DataProtection> protection = platform::CreateUserDataProtection();
};

TEST_F(DataProtectionContract, RoundTripsSecrets) {
    const std::string key64(64, 'k');
    for (const std::string& secret : {std::string(), key64, std::string("Grüße \0 mit Null", 17)}) {
        const auto sealed = protection->Protect(secret, "API-Key");
        EXPECT_EQ(sealed.end(), std::search(sealed.begin(), sealed.end(), key64.begin(), key64.end()));
        EXPECT_EQ(protection->Unprotect(sealed, "API-Key"), secret);
        EXPECT_NE(protection->Protect(secret, "API-Key"), sealed) << "same secret, same bytes";
        EXPECT_EQ(platform::CreateUserDataProtection()->Unprotect(sealed, "API-Key"), secret);
    }
}

TEST_F(DataProtectionContract, RefusesAlteredOrForeignBytes) {
    const auto sealed = protection->Protect("0123456789abcdef", "API-Key");
    auto flippedEnd = sealed;
    flippedEnd.back() ^= 0x01;
    auto flippedMiddle = sealed;
    flippedMiddle[sealed.size() - 20] ^= 0x80;
    const std::vector<std::vector<std::uint8_t>> refused{
        flippedEnd,
        flippedMiddle,
        {sealed.begin(), sealed.end() - 1},
        {sealed.begin(), sealed.begin() + 10},
        {},
        std::vector<std::uint8_t>(sealed.size(), 0x01),
    };
    for (const auto& bytes : refused)
        EXPECT_EQ(protection->Unprotect(bytes, "API-Key"), std::nullopt) << bytes.size() << " bytes";
}

} // namespace
