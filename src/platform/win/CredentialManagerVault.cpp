#include "platform/CredentialVault.h"

#include "platform/win/WideText.h"

#include <windows.h>
#include <wincred.h>

#include <stdexcept>

namespace platform {

namespace {

// Generic credentials of the Credential Manager: the user sees them under "Windows-Anmeldeinformationen",
// "Generische Anmeldeinformationen", and removes them there or with "cmdkey /delete:<name>". The
// secret is the password as UTF-16, as Windows keeps its own; the grant is the credential's
// comment.
class CredentialManagerVault final : public CredentialVault {
public:
    std::optional<KeptCredential> Read(const std::string& target) override {
        const std::wstring name = win::Wide(CredentialName(target));
        PCREDENTIALW found = nullptr;
        if (!CredReadW(name.c_str(), CRED_TYPE_GENERIC, 0, &found))
            return std::nullopt;
        KeptCredential kept;
        kept.user = found->UserName ? win::Utf8(found->UserName) : std::string();
        kept.grant = found->Comment ? win::Utf8(found->Comment) : std::string();
        std::wstring secret(reinterpret_cast<const wchar_t*>(found->CredentialBlob),
                            found->CredentialBlobSize / sizeof(wchar_t));
        kept.secret = win::Utf8(secret);
        SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
        SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
        CredFree(found);
        return kept;
    }

    void Write(const std::string& target, const KeptCredential& credential) override {
        std::wstring name = win::Wide(CredentialName(target));
        std::wstring user = win::Wide(credential.user);
        std::wstring secret = win::Wide(credential.secret);
        std::wstring grant = win::Wide(credential.grant);
        CREDENTIALW entry{};
        entry.Type = CRED_TYPE_GENERIC;
        entry.TargetName = name.data();
        entry.UserName = user.data();
        // An empty one too: Wine keeps the comment of the credential replaced when none is given.
        entry.Comment = grant.data();
        entry.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
        entry.CredentialBlobSize = static_cast<DWORD>(secret.size() * sizeof(wchar_t));
        // This machine only: a roaming profile does not carry it to others.
        entry.Persist = CRED_PERSIST_LOCAL_MACHINE;
        const BOOL written = CredWriteW(&entry, 0);
        const DWORD error = GetLastError();
        SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
        if (!written)
            throw std::runtime_error("The Credential Manager refused to keep \"" + CredentialName(target) +
                                     "\" (error " + std::to_string(error) + ")");
    }

    void Erase(const std::string& target) override {
        // The result is ignored, so erasing an entry that does not exist is no error.
        CredDeleteW(win::Wide(CredentialName(target)).c_str(), CRED_TYPE_GENERIC, 0);
    }
};

} // namespace

// The data protection goes unused because the Credential Manager encrypts what it keeps.
std::unique_ptr<CredentialVault> CreateUserCredentialVault(DataProtection&) {
    return std::make_unique<CredentialManagerVault>();
}

// Entries already stored are found by this exact text; changing the prefix would orphan them.
std::string CredentialName(const std::string& target) {
    return "Taskvale-Zaza Proxy " + target;
}

} // namespace platform
