#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace sandbox {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct EvpPkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// A throwaway certificate authority and a certificate for localhost and 127.0.0.1 signed
// by it. Only the authority's certificate is written to disk, for clients to trust; the
// keys stay in memory and die with the process.
struct SandboxCertificates {
    X509Ptr authority;
    X509Ptr server;
    EvpPkeyPtr serverKey;

    static SandboxCertificates Make();
    // Writes the authority's certificate as PEM and gives its path.
    std::filesystem::path WriteAuthority(const std::filesystem::path& folder) const;
};

} // namespace sandbox
