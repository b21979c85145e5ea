// <wincrypt.h> defines X509_NAME and other names that OpenSSL's headers declare; those
// headers undo the macros only when they come after it, so the Windows headers go first.
#include <windows.h>

#include <wincrypt.h>

#include "SystemTrustStore.h"

#include <openssl/err.h>
#include <openssl/x509.h>

namespace Projectapi {

// The roots that Windows trusts, including those an administrator or group policy added.
void AddSystemTrustedRoots(SSL_CTX* context) {
    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (!roots)
        return;
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(roots, nullptr); certificate;
         certificate = CertEnumCertificatesInStore(roots, certificate)) {
        const unsigned char* der = certificate->pbCertEncoded;
        if (X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(certificate->cbCertEncoded))) {
            X509_STORE_add_cert(store, x509); // a duplicate of a default-path root is refused harmlessly
            X509_free(x509);
        }
    }
    CertCloseStore(roots, 0);
    // A certificate that OpenSSL cannot parse leaves an error behind that a later TLS call
    // would otherwise take for its own.
    ERR_clear_error();
}

std::uint64_t TlsLibraryOptions() {
    return OPENSSL_INIT_NO_LOAD_CONFIG;
}

} // namespace Projectapi
