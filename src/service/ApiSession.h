#pragma once

#include "ProxyCredentials.h"
#include "ProxySettings.h"
#include "ServiceAddress.h"

#include <map>
#include <optional>
#include <string>

namespace Projectapi {

class ActivityLog;

// What every request to the service needs, held once while the program runs: the service's
// address, read at the start, and the user's API key, set by start-up and by each save of the
// settings and read by every request when it is sent, so that a saved key counts at once.
class ApiSession {
public:
    // The uses of the key, each with the length it needs.
    enum class KeyUse {
        Stored,   // a key read from the store: more than 10 characters
        Polling,  // the poll: more than 5
        Import,   // an import run: more than 5
        MarkRead, // marking a notification read: at least 5
    };

    // The configured address (ServiceBaseAddress), until start-up has read the IT department's.
    ApiSession();
    explicit ApiSession(std::string baseAddress) : service_{std::move(baseAddress)} {}

    const std::string& BaseAddress() const { return service_.address; }
    ServiceAddressOrigin BaseAddressOrigin() const { return service_.origin; }
    void UseServiceAddress(ServiceAddressChoice service) { service_ = std::move(service); }

    // The key's bytes are overwritten when it is replaced and when the session ends.
    ~ApiSession();
    ApiSession(const ApiSession&) = default;
    ApiSession& operator=(const ApiSession&) = default;

    const std::string& ApiKey() const { return apiKey_; }
    void SetApiKey(std::string key);

    bool KeyUsableFor(KeyUse use) const { return KeyUsable(apiKey_, use); }
    static bool KeyUsable(const std::string& key, KeyUse use);

    // Where remembered proxy credentials are kept; without it only typed ones serve.
    void UseRememberedProxyCredentials(RememberedProxyCredentials* remembered) { remembered_ = remembered; }
    // The credentials the user gave for the proxy ("host:port"): typed in this run, or else
    // remembered.
    std::optional<ProxyCredentials> ProxyCredentialsFor(const std::string& proxy) const;
    ProxyCredentialLookup ProxyCredentialsLookup() const;
    // Credentials typed for the proxy serve every request from now on; `remember` keeps them for
    // later runs, and without it remembered ones are forgotten. Throws std::runtime_error when
    // they cannot be remembered; they serve this run all the same.
    void SetProxyCredentials(const std::string& proxy, ProxyCredentials credentials, bool remember);
    // The proxy refused them: neither typed nor remembered ones are offered again.
    void ForgetProxyCredentials(const std::string& proxy);

    // The proxy that the IT department fixed or preset, if any.
    const AdministeredProxy& Proxy() const { return proxy_; }
    void SetAdministeredProxy(AdministeredProxy proxy) { proxy_ = std::move(proxy); }

    // Where each request writes its line; none when null.
    ActivityLog* Log() const { return log_; }
    void SetLog(ActivityLog* log) { log_ = log; }

private:
    ServiceAddressChoice service_;
    std::string apiKey_;
    std::map<std::string, ProxyCredentials> typedProxyCredentials_;
    RememberedProxyCredentials* remembered_ = nullptr;

    AdministeredProxy proxy_;
    ActivityLog* log_ = nullptr;
};

// The environment variable TASKVALE_SERVICE_URL when it is set and not empty, otherwise the
// address built in: "https://host" or "https://host:port" (ChooseServiceAddress without the IT
// department's).
std::string ServiceBaseAddress();

} // namespace Projectapi
