#pragma once

#include "platform/posix/AesGcmDataProtection.h"
#include "platform/posix/SecretServiceKeyring.h"

#include <filesystem>
#include <string>

namespace platform::posix {

// Secrets in the desktop's keyring where a Secret Service provider runs, and in the key file's
// AES-256-GCM form (AesGcmDataProtection) where none does or it refuses them. A secret in the
// keyring leaves a marker in its place, a byte that no sealed secret begins with; the keyring's
// item is the one of its purpose in this profile. Secrets in an older form (bound to no purpose,
// or in the file while a provider runs) are read, and Outdated says so.
class KeyringDataProtection final : public DataProtection {
public:
    KeyringDataProtection(std::filesystem::path keyFile, std::string profile);

    std::vector<std::uint8_t> Protect(const std::string& plain, const std::string& purpose) override;
    std::optional<std::string> Unprotect(const std::vector<std::uint8_t>& data,
                                         const std::string& purpose) override;
    bool Outdated(const std::vector<std::uint8_t>& data) override;
    void Forget(const std::string& purpose) override;

    // What stands in the settings for a secret in the keyring.
    static const std::vector<std::uint8_t>& KeyringMarker();

private:
    void TakeFileNotices();

    AesGcmDataProtection file_;
    SecretServiceKeyring keyring_;
};

} // namespace platform::posix
