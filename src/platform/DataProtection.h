#pragma once

#include "platform/Notices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Protects a secret so that only the same user on the same machine can read it back, and only
// for the purpose it was protected for: the setting's name, with the proxy's address for a
// proxy's credentials ("API-Key", "Proxy proxy.corp:3128"). DPAPI on Windows; on Linux the
// desktop's keyring where a Secret Service provider runs, otherwise AES-256-GCM under a per-user
// key file with the purpose as associated data.
class DataProtection : public Notices {
public:
    virtual ~DataProtection() = default;
    // Throws std::runtime_error when the secret cannot be protected.
    virtual std::vector<std::uint8_t> Protect(const std::string& plain, const std::string& purpose) = 0;
    // Empty when the bytes were not protected by this user for `purpose`, or were altered.
    virtual std::optional<std::string> Unprotect(const std::vector<std::uint8_t>& data,
                                                 const std::string& purpose) = 0;
    // Whether `data` is in an older form than Protect writes now (bound to no purpose, or in the
    // file while the keyring runs), so that its owner protects it anew.
    virtual bool Outdated(const std::vector<std::uint8_t>&) { return false; }
    // Lets go of what is kept for `purpose` beside the protected bytes (the keyring's entry).
    virtual void Forget(const std::string&) {}
};

std::unique_ptr<DataProtection> CreateUserDataProtection();

} // namespace platform
