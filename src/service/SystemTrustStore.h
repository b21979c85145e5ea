#pragma once

#include <openssl/ssl.h>

#include <cstdint>

namespace Projectapi {

// Adds the operating system's trusted roots to the context's store, beyond OpenSSL's default
// verify paths (which honour SSL_CERT_FILE and SSL_CERT_DIR). On Linux those paths are the
// system's store already; OpenSSL does not read the Windows certificate store by itself.
void AddSystemTrustedRoots(SSL_CTX* context);

// The options with which the TLS library is initialised on this platform. On Windows its
// configuration file is not read: OpenSSL would look for it in a folder fixed at build time,
// which is not one that only administrators control.
std::uint64_t TlsLibraryOptions();

} // namespace Projectapi
