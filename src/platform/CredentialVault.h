#pragma once

#include "platform/Notices.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class DataProtection;

// A user name and its secret, kept for a target such as a proxy's "host:port", with what the
// program gave it for (its own words, kept and given back as they are).
struct KeptCredential {
    std::string user;
    std::string secret;
    std::string grant;
};

// Where the system keeps a user's credentials for the program: the Windows Credential Manager,
// where the user sees and removes them in the system's own tool; on Linux the per-user settings,
// each protected as the API key is. Readable by this user alone.
class CredentialVault : public Notices {
public:
    virtual ~CredentialVault() = default;
    // Nothing when none is kept, or what is kept cannot be read back.
    virtual std::optional<KeptCredential> Read(const std::string& target) = 0;
    // Throws std::runtime_error when the credential cannot be kept.
    virtual void Write(const std::string& target, const KeptCredential& credential) = 0;
    virtual void Erase(const std::string& target) = 0;
};

// Windows: the generic credential "Taskvale-Zaza Proxy <target>". Linux: the value <target> of
// "\Software\Brevant\Taskvale\Proxy" in the settings store, protected with `protection`.
std::unique_ptr<CredentialVault> CreateUserCredentialVault(DataProtection& protection);

// The name that the Windows Credential Manager shows for the credential of `target`.
std::string CredentialName(const std::string& target);

} // namespace platform
