#pragma once

#include <string>

// Certificates made at test time with OpenSSL: a throwaway CA and server certificates. Nothing
// is kept between runs.
class TestCertificates {
public:
    struct Identity {
        std::string certificatePem;
        std::string privateKeyPem;
    };

    // A certificate for `hostName` (and, for "localhost", the address 127.0.0.1) signed by the CA.
    static Identity SignedByCa(const std::string& hostName);
    // A certificate for `hostName` that no trust store knows.
    static Identity SelfSigned(const std::string& hostName);

    // The CA's certificate as a PEM file in a temporary folder that lives as long as the process;
    // made on the first call.
    static const std::string& CaFile();
    // Points OpenSSL's default trust store (SSL_CERT_FILE) at CaFile(), for this process and the
    // processes it starts.
    static void TrustCaInThisProcess();
};
