#pragma once

#include <openssl/ssl.h>

namespace Projectapi {

// Adds the operating system's trusted roots to the context's store, beyond OpenSSL's default
// verify paths (which honour SSL_CERT_FILE and SSL_CERT_DIR). On Linux those paths are the
// system's store already; OpenSSL does not read the Windows certificate store by itself.
void AddSystemTrustedRoots(SSL_CTX* context);

} // namespace Projectapi
