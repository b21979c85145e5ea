#include "ProxyCredentials.h"

#include <openssl/crypto.h>

namespace Projectapi {

void Wipe(std::string& secret) {
    // Growing to the capacity reaches bytes left by a longer earlier text, without reallocating.
    secret.resize(secret.capacity());
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

ProxyCredentials::ProxyCredentials(std::string user, std::string password, std::string basicTo)
    : user(std::move(user)), password(std::move(password)), basicTo(std::move(basicTo)) {}

ProxyCredentials::ProxyCredentials(ProxyCredentials&& other) noexcept
    : user(std::move(other.user)), password(other.password), basicTo(std::move(other.basicTo)) {
    Wipe(other.password);
}

ProxyCredentials& ProxyCredentials::operator=(const ProxyCredentials& other) {
    if (this != &other) {
        user = other.user;
        Wipe(password);
        password = other.password;
        basicTo = other.basicTo;
    }
    return *this;
}

ProxyCredentials& ProxyCredentials::operator=(ProxyCredentials&& other) noexcept {
    if (this != &other) {
        user = std::move(other.user);
        Wipe(password);
        password = other.password;
        Wipe(other.password);
        basicTo = std::move(other.basicTo);
    }
    return *this;
}

ProxyCredentials::~ProxyCredentials() {
    Wipe(password);
}

} // namespace Projectapi
