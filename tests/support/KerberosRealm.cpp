#include "KerberosRealm.h"

#include "LoopbackPort.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* kMasterPassword = "taskvale-kdc-master";

// Squid's helpers work as the user "proxy", who must read the keytabs.
void HandToSquidsUser(const std::string& path) {
    // Only root can give a file to another user; otherwise the keytab stays with its creator.
    if (geteuid() != 0)
        return;
    if (const passwd* user = getpwnam("proxy"))
        if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("KerberosRealm: cannot hand " + path + " to the user proxy");
}

// A tool of the realm that ends with the test, however the test ends.
std::unique_ptr<testsupport::TiedProcess> Spawn(const std::vector<std::string>& command, int input,
                                                const std::string& output) {
    testsupport::ProcessStreams streams;
    streams.input = input;
    streams.outputFile = output;
    try {
        return std::make_unique<testsupport::TiedProcess>(command, testsupport::CurrentEnvironment(),
                                                          streams);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

} // namespace

int KerberosRealm::Run(const std::vector<std::string>& command, const std::string& input,
                       const std::string& output) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    auto tool = Spawn(command, pipeEnds[0], output);
    close(pipeEnds[0]);
    if (tool && !input.empty() && write(pipeEnds[1], input.data(), input.size()) < 0)
        tool->Stop(0s);
    close(pipeEnds[1]);
    if (!tool)
        return -1;
    const std::optional<int> status = tool->WaitForExit(std::chrono::minutes(5));
    return status && *status < 128 ? *status : -1;
}

KerberosRealm::KerberosRealm() {
    for (const char* tool :
         {"/usr/sbin/krb5kdc", "/usr/sbin/kdb5_util", "/usr/sbin/kadmin.local", "/usr/bin/kinit"})
        if (access(tool, X_OK) != 0)
            throw std::runtime_error(
                std::string("KerberosRealm: no ") + tool +
                " (scripts/install-deps.sh installs krb5-kdc, krb5-admin-server, krb5-user)");
    char pattern[] = "/tmp/taskvale-krb5-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("KerberosRealm: cannot make a folder");
    folder_ = pattern;
    // Squid's helpers, working as another user, read the configuration and their keytab here.
    chmod(folder_.c_str(), 0711);
    port_ = testsupport::FreeLoopbackPort();
    cache_ = "FILE:" + folder_ + "/ccache";
    const std::string realm = kRealm;
    WriteClientConfig({Kdc()});
    WriteFile(folder_ + "/kdc.conf",
              "[kdcdefaults]\n  kdc_ports = " + std::to_string(port_) + "\n  kdc_tcp_ports = " +
                  std::to_string(port_) + "\n[realms]\n  " + realm + " = {\n    database_name = " + folder_ +
                  "/principal\n    key_stash_file = " + folder_ + "/stash\n    acl_file = " + folder_ +
                  "/kadm5.acl\n    supported_enctypes = aes256-cts-hmac-sha1-96:normal\n"
                  // As a Windows domain, the realm wants pre-authentication: a wrong password is
                  // then a failure that the KDC counts (and logs as PREAUTH_FAILED).
                  "    default_principal_flags = +preauth\n  "
                  "}\n[logging]\n  kdc = FILE:" +
                  folder_ + "/kdc.log\n");
    setenv("KRB5_CONFIG", (folder_ + "/krb5.conf").c_str(), 1);
    setenv("KRB5_KDC_PROFILE", (folder_ + "/kdc.conf").c_str(), 1);
    setenv("KRB5CCNAME", cache_.c_str(), 1);
    // No replay cache under /var/tmp for the service's side either.
    setenv("KRB5RCACHETYPE", "none", 1);

    const std::string log = folder_ + "/tools.log";
    const std::string master = std::string(kMasterPassword) + "\n" + kMasterPassword + "\n";
    if (Run({"/usr/sbin/kdb5_util", "create", "-s", "-r", realm}, master, log) != 0)
        throw std::runtime_error("KerberosRealm: kdb5_util create failed:\n" + ReadFile(log));
    kdc_ = Spawn({"/usr/sbin/krb5kdc", "-n"}, -1, folder_ + "/krb5kdc.out");
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!testsupport::LoopbackAccepts(port_)) {
        if (!kdc_ || kdc_->Status() || std::chrono::steady_clock::now() > giveUp) {
            kdc_.reset();
            throw std::runtime_error("KerberosRealm: krb5kdc did not start:\n" +
                                     ReadFile(folder_ + "/krb5kdc.out"));
        }
        std::this_thread::sleep_for(20ms);
    }
}

KerberosRealm::~KerberosRealm() {
    kdc_.reset();
    for (const char* name : {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME", "KRB5RCACHETYPE"})
        unsetenv(name);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void KerberosRealm::WriteClientConfig(const std::vector<std::string>& kdcs) const {
    std::string listed;
    for (const std::string& kdc : kdcs)
        listed += "    kdc = " + kdc + "\n";
    const std::string realm = kRealm;
    WriteFile(folder_ + "/krb5.conf",
              "[libdefaults]\n  default_realm = " + realm +
                  "\n  dns_lookup_kdc = false\n  dns_lookup_realm = false\n  dns_canonicalize_hostname = "
                  "false\n  rdns = false\n  udp_preference_limit = 1\n[realms]\n  " +
                  realm + " = {\n" + listed + "  }\n");
    chmod((folder_ + "/krb5.conf").c_str(), 0644);
}

void KerberosRealm::ListKdcs(const std::vector<std::string>& kdcs) const {
    WriteClientConfig(kdcs);
}

std::string KerberosRealm::Kdc() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string KerberosRealm::KdcLog() const {
    return ReadFile(folder_ + "/kdc.log");
}

void KerberosRealm::AddUser(const std::string& name, const std::string& password) {
    const std::string log = folder_ + "/tools.log";
    if (Run({"/usr/sbin/kadmin.local", "-q", "addprinc " + name}, password + "\n" + password + "\n", log) !=
        0)
        throw std::runtime_error("KerberosRealm: cannot add " + name + ":\n" + ReadFile(log));
}

std::string KerberosRealm::AddService(const std::string& principal) {
    const std::string log = folder_ + "/tools.log";
    const std::string keytab =
        folder_ + "/" + std::to_string(std::hash<std::string>{}(principal)) + ".keytab";
    if (Run({"/usr/sbin/kadmin.local", "-q", "addprinc -randkey " + principal}, "", log) != 0 ||
        Run({"/usr/sbin/kadmin.local", "-q", "ktadd -k " + keytab + " " + principal}, "", log) != 0)
        throw std::runtime_error("KerberosRealm: cannot add " + principal + ":\n" + ReadFile(log));
    HandToSquidsUser(keytab);
    return keytab;
}

// Each step replaces the key: addprinc makes version 1, ktadd puts version 2 in the keytab, and
// cpw moves the KDC on to version 3.
std::string KerberosRealm::StaleKeytab(const std::string& principal) {
    const std::string log = folder_ + "/tools.log";
    const std::string keytab = folder_ + "/stale.keytab";
    // The keytab gets a key, and the KDC a newer one at once.
    if (Run({"/usr/sbin/kadmin.local", "-q", "addprinc -randkey " + principal}, "", log) != 0 ||
        Run({"/usr/sbin/kadmin.local", "-q", "ktadd -k " + keytab + " " + principal}, "", log) != 0 ||
        Run({"/usr/sbin/kadmin.local", "-q", "cpw -randkey " + principal}, "", log) != 0)
        throw std::runtime_error("KerberosRealm: cannot make a stale keytab:\n" + ReadFile(log));
    HandToSquidsUser(keytab);
    return keytab;
}

// False also covers a kinit that could not be started, as Run then returns -1.
bool KerberosRealm::Kinit(const std::string& user, const std::string& password) const {
    return Run({"/usr/bin/kinit", user}, password + "\n", folder_ + "/tools.log") == 0;
}

void KerberosRealm::Kdestroy() const {
    Run({"/usr/bin/kdestroy"}, "", folder_ + "/tools.log");
}
