/*
 * Makes P-256 keys and X.509 certificates in memory with OpenSSL and hands them out as PEM text. A
 * single authority, created on first use, signs server certificates; a self-signed one takes the
 * same path with itself as issuer. The authority's certificate is written once to a temporary
 * folder, and an environment variable can then point OpenSSL at it. The shared objects are
 * function-local statics, so concurrent first calls still create each of them once.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("making test certificates: ") + what);
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(key != nullptr, "EVP_EC_gen");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    // The context supplies the certificates that some values are computed from: "hash" is derived
    // from the subject's public key, so the key must be set before extensions are added.
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "X509V3_EXT_conf_nid");
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Subject, validity and key; the caller adds extensions and signs.
Certificate NewCertificate(const std::string& commonName, EVP_PKEY* key) {
    Certificate certificate(X509_new(), X509_free);
    Check(certificate != nullptr, "X509_new");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    std::uint64_t serial = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
    // The shift clears the top bit, so the serial stays below 2^63 and fits eight bytes as a
    // positive number: 0xFFFFFFFFFFFFFFFF becomes 0x7FFFFFFFFFFFFFFF.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), serial >> 1);
    // Offsets are seconds from now. Starting an hour back keeps the certificate valid for a peer
    // whose clock is slightly behind; it ends after 604800 seconds, seven days.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

std::string ToPem(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), certificate);
    char* data = nullptr;
    // data points into the BIO's own buffer and has no terminating NUL, so the string is copied by
    // size while bio is alive.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string ToPem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // No cipher is given, so the key is written unencrypted and loads without a passphrase.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Members are initialised in the order declared, so key must stay above certificate, which is
// built from it.
struct Authority {
    Key key = NewKey();
    Certificate certificate = NewCertificate("Taskvale Test CA", key.get());

    Authority() {
        X509* self = certificate.get();
        X509_set_issuer_name(self, X509_get_subject_name(self));
        AddExtension(self, self, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(self, self, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(self, self, NID_subject_key_identifier, "hash");
        // Signing comes last because the signature covers the issuer name and the extensions; a
        // later change would invalidate it.
        Check(X509_sign(self, key.get(), EVP_sha256()) > 0, "X509_sign");
    }
};

const Authority& TheAuthority() {
    static const Authority authority;
    return authority;
}

TestCertificates::Identity ServerIdentity(const std::string& hostName, X509* issuer, EVP_PKEY* issuerKey) {
    Key key = NewKey();
    Certificate certificate = NewCertificate(hostName, key.get());
    X509* leaf = certificate.get();
    // Without an issuer the certificate names itself and is signed with its own key, so its chain
    // leads to no authority.
    if (!issuer) {
        issuer = leaf;
        issuerKey = key.get();
    }
    X509_set_issuer_name(leaf, X509_get_subject_name(issuer));
    AddExtension(leaf, issuer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(leaf, issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(leaf, issuer, NID_ext_key_usage, "serverAuth");
    AddExtension(leaf, issuer, NID_subject_alt_name,
                 "DNS:" + hostName + (hostName == "localhost" ? ",IP:127.0.0.1" : ""));
    Check(X509_sign(leaf, issuerKey, EVP_sha256()) > 0, "X509_sign");
    return {ToPem(leaf), ToPem(key.get())};
}

// Removes the folder of the CA file when the process ends.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "taskvale-ca-XXXXXX").string();
        // mkdtemp changes its argument in place, hence a writable copy with its own terminating
        // NUL.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        Check(mkdtemp(name.data()) != nullptr, "mkdtemp");
        path = name.data();
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

TestCertificates::Identity TestCertificates::SignedByCa(const std::string& hostName) {
    const Authority& authority = TheAuthority();
    return ServerIdentity(hostName, authority.certificate.get(), authority.key.get());
}

TestCertificates::Identity TestCertificates::SelfSigned(const std::string& hostName) {
    return ServerIdentity(hostName, nullptr, nullptr);
}

const std::string& TestCertificates::CaFile() {
    // Must be declared before file, whose initialiser uses its path. Being static, the folder is
    // removed at normal process exit, so the returned path holds until then.
    static const TemporaryFolder folder;
    static const std::string file = [] {
        const auto path = folder.path / "ca.pem";
        std::ofstream(path) << ToPem(TheAuthority().certificate.get());
        return path.string();
    }();
    return file;
}

void TestCertificates::TrustCaInThisProcess() {
    // The last argument replaces a value already set. OpenSSL looks the variable up when a context
    // loads its default paths, so this has to run before a client does that.
    setenv("SSL_CERT_FILE", CaFile().c_str(), 1);
}
