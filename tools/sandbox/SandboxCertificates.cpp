/*
 * Builds a two-step certificate chain with OpenSSL: a self-signed authority first, then a server
 * certificate that takes its issuer name and signature from it. Both begin as the same half-filled
 * certificate, to which Make adds issuer, extensions and signature in that order, because the
 * signature covers everything else. The authority's key is local to Make, so nothing more can be
 * signed once it returns.
 */
#include "SandboxCertificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace sandbox {

namespace {

// 30 days, or 2,592,000 seconds, counted from now; with the start set an hour back, the
// certificate spans 30 days and one hour.
constexpr long kValiditySeconds = 30L * 24 * 60 * 60;

void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("certificate: ") + what + " failed");
}

EvpPkeyPtr MakeKey() {
    EvpPkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

// The value is written in OpenSSL's configuration syntax. Values such as "hash" and "keyid:always"
// are worked out from the subject and issuer in the context, so both need their public key set
// before this call.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "extension");
    const int added = X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is freed on success and failure alike, and before
    // Check can throw.
    X509_EXTENSION_free(extension);
    Check(added == 1, "adding an extension");
}

X509Ptr MakeCertificate(EVP_PKEY* key, const char* commonName) {
    X509Ptr certificate(X509_new());
    Check(certificate != nullptr, "X509_new");
    X509_set_version(certificate.get(), X509_VERSION_3);
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit (0xF3 becomes 0x73) keeps the encoded serial within 16 bytes; a set bit
    // would need a leading zero byte to stay positive.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // An hour back, so that a clock a little behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Harbolt Sandbox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    return certificate;
}

} // namespace

SandboxCertificates SandboxCertificates::Make() {
    SandboxCertificates made;
    EvpPkeyPtr authorityKey = MakeKey();
    made.authority = MakeCertificate(authorityKey.get(), "Harbolt Sandbox throwaway CA");
    X509* authority = made.authority.get();
    X509_set_issuer_name(authority, X509_get_subject_name(authority));
    // A path length of 0 lets the authority sign server certificates but no further authorities.
    AddExtension(authority, authority, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(authority, authority, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Has to be in place before the server's authority key identifier is made below, which copies
    // it from here.
    AddExtension(authority, authority, NID_subject_key_identifier, "hash");
    Check(X509_sign(authority, authorityKey.get(), EVP_sha256()) > 0, "signing the authority");

    made.serverKey = MakeKey();
    made.server = MakeCertificate(made.serverKey.get(), "localhost");
    X509* server = made.server.get();
    X509_set_issuer_name(server, X509_get_subject_name(authority));
    AddExtension(server, authority, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server, authority, NID_key_usage, "critical,digitalSignature");
    AddExtension(server, authority, NID_ext_key_usage, "serverAuth");
    // Clients compare the host they dialled with these entries, so the name and the address are
    // both listed.
    AddExtension(server, authority, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    AddExtension(server, authority, NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(server, authorityKey.get(), EVP_sha256()) > 0, "signing the server certificate");
    return made;
}

std::filesystem::path SandboxCertificates::WriteAuthority(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "sandbox-ca.pem";
    // Mode "w" replaces the file of an earlier run. The deleter closes it even when a check below
    // throws.
    std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "w"), BIO_free);
    Check(file != nullptr, "opening the authority's file");
    Check(PEM_write_bio_X509(file.get(), authority.get()) == 1, "writing the authority's certificate");
    return path;
}

} // namespace sandbox
