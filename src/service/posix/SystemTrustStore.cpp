#include "SystemTrustStore.h"

namespace Projectapi {

void AddSystemTrustedRoots(SSL_CTX*) {}

// The system's OpenSSL configuration (and OPENSSL_CONF) applies, as for every program here.
std::uint64_t TlsLibraryOptions() {
    return 0;
}

} // namespace Projectapi
