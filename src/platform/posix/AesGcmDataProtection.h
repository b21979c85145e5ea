#pragma once

#include "platform/DataProtection.h"

#include <array>
#include <filesystem>

namespace platform::posix {

// AES-256-GCM under a random key that only this user can read. A protected secret is a
// version byte, a 12-byte nonce, the ciphertext and the 16-byte tag; the version byte is
// authenticated as well.
class AesGcmDataProtection final : public DataProtection {
public:
    explicit AesGcmDataProtection(std::filesystem::path keyFile);

    std::vector<std::uint8_t> Protect(const std::string& plain) override;
    std::optional<std::string> Unprotect(const std::vector<std::uint8_t>& data) override;

    using Key = std::array<std::uint8_t, 32>;

private:
    std::optional<Key> ReadKey() const;
    Key ReadOrCreateKey() const;

    std::filesystem::path keyFile_;
};

} // namespace platform::posix
