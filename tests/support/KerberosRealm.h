#pragma once

#include "support/TiedProcess.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// An MIT Kerberos realm of its own on 127.0.0.1 for tests and benchmarks: a KDC (krb5kdc) with
// its database, configuration and logs in a temporary folder, nothing under /etc used or changed.
// While it lives, KRB5_CONFIG and KRB5_KDC_PROFILE name its files and KRB5CCNAME a ticket cache
// in its folder that holds no ticket yet, so that this process and the processes it starts
// (squid and its helpers, kinit, curl) use the realm; the KDC is stopped and the folder removed
// with the object. Passwords go to the Kerberos tools through a pipe, never on a command line.
class KerberosRealm {
public:
    static constexpr const char* kRealm = "TASKVALE.TEST";

    KerberosRealm();
    ~KerberosRealm();
    KerberosRealm(const KerberosRealm&) = delete;
    KerberosRealm& operator=(const KerberosRealm&) = delete;

    const std::string& Folder() const { return folder_; }
    // The ticket cache that KRB5CCNAME names ("FILE:...").
    const std::string& TicketCache() const { return cache_; }

    void AddUser(const std::string& name, const std::string& password);
    // A service principal ("HTTP/localhost") with a random key, written to a keytab that
    // squid's user may read; returns the keytab's path.
    std::string AddService(const std::string& principal);
    // A new service principal whose keytab holds a key that the KDC no longer has: the
    // service's tickets cannot be read with it.
    std::string StaleKeytab(const std::string& principal);
    // kinit as `user` into the ticket cache; false when the KDC refused.
    bool Kinit(const std::string& user, const std::string& password) const;
    void Kdestroy() const;
    // The KDCs that clients of the realm ask, in this order, in place of the realm's own
    // ("host:port" each; Kdc() names the realm's own); its log, to count what the KDC saw.
    void ListKdcs(const std::vector<std::string>& kdcs) const;
    std::string Kdc() const;
    std::string KdcLog() const;

    // Runs a program with `input` on its standard input; returns its exit status, or -1.
    static int Run(const std::vector<std::string>& command, const std::string& input,
                   const std::string& output = "/dev/null");

private:
    void WriteClientConfig(const std::vector<std::string>& kdcs) const;

    std::string folder_;
    std::string cache_;
    std::unique_ptr<testsupport::TiedProcess> kdc_;
    unsigned short port_ = 0;
};
