#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Projectapi {

// Overwrites a secret's bytes, its whole buffer included, and empties it.
void Wipe(std::string& secret);

// A user name and password for a proxy: "user", "DOMAIN\user" or "user@REALM". The password is
// wiped from memory when the value goes or is moved from.
struct ProxyCredentials {
    std::string user;
    std::string password;
    // The proxy ("http://host:port", ProxyServer::Address) to which the user let them go as Basic,
    // readable by anyone on the way, in a prompt that said so; empty when they serve the Windows
    // sign-ins alone (Negotiate, NTLM), which never send the password itself.
    std::string basicTo;

    ProxyCredentials() = default;
    ProxyCredentials(std::string user, std::string password, std::string basicTo = {});
    ProxyCredentials(const ProxyCredentials&) = default;
    ProxyCredentials(ProxyCredentials&& other) noexcept;
    ProxyCredentials& operator=(const ProxyCredentials& other);
    ProxyCredentials& operator=(ProxyCredentials&& other) noexcept;
    ~ProxyCredentials();
};

// The credentials the user gave for a proxy ("host:port"), when there are any.
using ProxyCredentialLookup = std::function<std::optional<ProxyCredentials>(const std::string& proxy)>;

// Where the program keeps proxy credentials that the user asked it to remember: the Windows
// Credential Manager, or on Linux the settings, protected as the API key is.
class RememberedProxyCredentials {
public:
    virtual ~RememberedProxyCredentials() = default;
    virtual std::optional<ProxyCredentials> Recall(const std::string& proxy) = 0;
    // Throws std::runtime_error when they cannot be kept.
    virtual void Remember(const std::string& proxy, const ProxyCredentials& credentials) = 0;
    virtual void Forget(const std::string& proxy) = 0;
};

} // namespace Projectapi
