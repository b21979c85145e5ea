/*
 * Copies the certificates of the Windows ROOT store into the store OpenSSL verifies against,
 * passing over those it cannot parse.
 */
#include "SystemTrustStore.h"

#include <wincrypt.h>
#include <windows.h>

#include <openssl/x509.h>

namespace Projectapi {

void AddSystemTrustedRoots(SSL_CTX* context) {
    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (!roots)
        return;
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    // Each call frees the context handed back to it, so the loop releases none itself.
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(roots, nullptr); certificate;
         certificate = CertEnumCertificatesInStore(roots, certificate)) {
        const unsigned char* der = certificate->pbCertEncoded;
        if (X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(certificate->cbCertEncoded))) {
            X509_STORE_add_cert(store, x509); // a duplicate of a default-path root is refused harmlessly
            // The store holds its own reference.
            X509_free(x509);
        }
    }
    CertCloseStore(roots, 0);
}

} // namespace Projectapi
