#include "platform/DataProtection.h"

#include <windows.h>

#include <wincrypt.h>

#include <stdexcept>

namespace platform {

namespace {

// DPAPI with the user's own credentials: another user, or the same user on another
// machine, cannot unprotect the bytes. It protects the API key alone (the Credential Manager
// keeps the proxies' credentials, each under its own name), so the purpose binds nothing here.
class DpapiDataProtection final : public DataProtection {
public:
    std::vector<std::uint8_t> Protect(const std::string& plain, const std::string&) override {
        DATA_BLOB in{static_cast<DWORD>(plain.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, L"Taskvale-Zaza", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out))
            throw std::runtime_error("CryptProtectData failed");
        std::vector<std::uint8_t> sealed(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return sealed;
    }

    std::optional<std::string> Unprotect(const std::vector<std::uint8_t>& data, const std::string&) override {
        DATA_BLOB in{static_cast<DWORD>(data.size()), const_cast<BYTE*>(data.data())};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }
};

} // namespace

std::unique_ptr<DataProtection> CreateUserDataProtection() {
    return std::make_unique<DpapiDataProtection>();
}

} // namespace platform
