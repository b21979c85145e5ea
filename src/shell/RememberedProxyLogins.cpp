#include "shell/RememberedProxyLogins.h"

#include "platform/CredentialVault.h"

std::optional<Projectapi::ProxyCredentials> RememberedProxyLogins::Recall(const std::string& proxy) {
    std::optional<platform::KeptCredential> kept;
    try {
        kept = vault_.Read(proxy);
    } catch (const std::exception&) {
        // What cannot be read is asked for again.
    }
    if (!kept)
        return std::nullopt;
    Projectapi::ProxyCredentials credentials(std::move(kept->user), kept->secret, std::move(kept->grant));
    Projectapi::Wipe(kept->secret);
    return credentials;
}

void RememberedProxyLogins::Remember(const std::string& proxy,
                                     const Projectapi::ProxyCredentials& credentials) {
    platform::KeptCredential kept{credentials.user, credentials.password, credentials.basicTo};
    try {
        vault_.Write(proxy, kept);
    } catch (...) {
        Projectapi::Wipe(kept.secret);
        throw;
    }
    Projectapi::Wipe(kept.secret);
}

void RememberedProxyLogins::Forget(const std::string& proxy) {
    try {
        vault_.Erase(proxy);
    } catch (const std::exception&) {
        // Nothing else to do: it is not offered again in this run.
    }
}
