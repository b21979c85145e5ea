#pragma once

#include "service/ProxyCredentials.h"

namespace platform {
class CredentialVault;
}

// The proxy credentials that the user asked the program to remember ("Speichern"), kept in the
// platform's credential vault under the proxy's "host:port", with the proxy that Basic may carry
// them to (ProxyCredentials::basicTo) as their grant.
class RememberedProxyLogins : public Projectapi::RememberedProxyCredentials {
public:
    explicit RememberedProxyLogins(platform::CredentialVault& vault) : vault_(vault) {}

    std::optional<Projectapi::ProxyCredentials> Recall(const std::string& proxy) override;
    void Remember(const std::string& proxy, const Projectapi::ProxyCredentials& credentials) override;
    void Forget(const std::string& proxy) override;

private:
    platform::CredentialVault& vault_;
};
