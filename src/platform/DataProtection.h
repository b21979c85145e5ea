#pragma once

#include "platform/Notices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Protects a secret so that only the same user on the same machine can read it back:
// DPAPI on Windows, AES-256-GCM with a per-user key file on Linux.
class DataProtection : public Notices {
public:
    virtual ~DataProtection() = default;
    // Throws std::runtime_error when the secret cannot be protected.
    virtual std::vector<std::uint8_t> Protect(const std::string& plain) = 0;
    // Empty when the bytes were not protected by this user or were altered.
    virtual std::optional<std::string> Unprotect(const std::vector<std::uint8_t>& data) = 0;
};

std::unique_ptr<DataProtection> CreateUserDataProtection();

} // namespace platform
