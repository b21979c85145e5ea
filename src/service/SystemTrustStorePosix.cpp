/*
 * Adds nothing: the context's store stays as it was given.
 */
#include "SystemTrustStore.h"

namespace Projectapi {

void AddSystemTrustedRoots(SSL_CTX*) {}

} // namespace Projectapi
