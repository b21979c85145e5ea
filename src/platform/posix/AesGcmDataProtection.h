#pragma once

#include "platform/DataProtection.h"

#include <array>
#include <filesystem>
#include <string>

namespace platform::posix {

// AES-256-GCM under a random key that only this user can read. A protected secret is a
// version byte, a 12-byte nonce, the ciphertext and the 16-byte tag; the version byte and the
// purpose are authenticated as well, so that bytes copied to another purpose's place are
// refused. Secrets of the first version, bound to no purpose, are still read (Outdated).
//
// A key file that others may read is restricted to the user when it is read. One that
// cannot serve as a key (wrong size, not a file, rights that cannot be restricted) is set
// aside as "protection.key.bad" when a secret is next protected, and a new key is made:
// what the old key protected is lost either way, and the user says it anew by saving.
class AesGcmDataProtection final : public DataProtection {
public:
    // Removes what a key creation that was killed half-way left behind.
    explicit AesGcmDataProtection(std::filesystem::path keyFile);

    std::vector<std::uint8_t> Protect(const std::string& plain, const std::string& purpose) override;
    std::optional<std::string> Unprotect(const std::vector<std::uint8_t>& data,
                                         const std::string& purpose) override;
    bool Outdated(const std::vector<std::uint8_t>& data) override;
    // Whether `data` has the form that Protect gives.
    static bool Sealed(const std::vector<std::uint8_t>& data);

    using Key = std::array<std::uint8_t, 32>;

private:
    enum class KeyFile { Usable, Missing, Unusable, Unreadable };
    KeyFile ReadKey(Key& key);
    Key ReadOrCreateKey();
    void SetAsideUnusableKey();

    std::filesystem::path keyFile_;
    std::string lastFailure_;
};

} // namespace platform::posix
