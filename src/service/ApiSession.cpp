#include "ApiSession.h"

#include <openssl/crypto.h>

namespace Projectapi {

namespace {

// The whole buffer, with what an earlier, longer key left beyond the present one.
void Overwrite(std::string& secret) {
    // Growing to the existing capacity does not reallocate, so the old bytes themselves get
    // overwritten.
    secret.resize(secret.capacity());
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

} // namespace

ApiSession::ApiSession() : service_(ChooseServiceAddress(std::nullopt, std::nullopt)) {}

ApiSession::~ApiSession() {
    Overwrite(apiKey_);
}

void ApiSession::SetApiKey(std::string key) {
    // Must precede the assignment, which may release the old buffer uncleared.
    Overwrite(apiKey_);
    apiKey_ = std::move(key);
}

// The minimum depends on the use: 5 characters suffice for MarkRead, 6 for Polling and Import, 11
// for Stored.
bool ApiSession::KeyUsable(const std::string& key, KeyUse use) {
    switch (use) {
    case KeyUse::Stored:
        return key.size() > 10;
    case KeyUse::Polling:
    case KeyUse::Import:
        return key.size() > 5;
    case KeyUse::MarkRead:
        return key.size() >= 5;
    }
    return false;
}

std::optional<ProxyCredentials> ApiSession::ProxyCredentialsFor(const std::string& proxy) const {
    if (const auto typed = typedProxyCredentials_.find(proxy); typed != typedProxyCredentials_.end())
        return typed->second;
    if (remembered_)
        return remembered_->Recall(proxy);
    return std::nullopt;
}

ProxyCredentialLookup ApiSession::ProxyCredentialsLookup() const {
    return [this](const std::string& proxy) { return ProxyCredentialsFor(proxy); };
}

void ApiSession::SetProxyCredentials(const std::string& proxy, ProxyCredentials credentials, bool remember) {
    // Kept for this session even when remember is false.
    typedProxyCredentials_[proxy] = credentials;
    if (!remembered_)
        return;
    if (remember)
        remembered_->Remember(proxy, credentials);
    else
        remembered_->Forget(proxy);
}

void ApiSession::ForgetProxyCredentials(const std::string& proxy) {
    typedProxyCredentials_.erase(proxy);
    if (remembered_)
        remembered_->Forget(proxy);
}

std::string ServiceBaseAddress() {
    return ChooseServiceAddress(std::nullopt, std::nullopt).address;
}

} // namespace Projectapi
