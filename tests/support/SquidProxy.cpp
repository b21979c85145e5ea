#include "SquidProxy.h"

#include "LoopbackPort.h"
#include "TempFolder.h"

#include <crypt.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* kSquid = "/usr/sbin/squid";

// Squid drops root for the user "proxy", who must then read the password file and write the
// logs and the pid file in the folder.
void HandToSquidsUser(const std::filesystem::path& path) {
    // Without root squid keeps running as the caller, who owns these files already, and chown to
    // another user would be refused.
    if (geteuid() != 0)
        return;
    if (const passwd* user = getpwnam("proxy"))
        if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("SquidProxy: cannot hand " + path.string() + " to the user proxy");
}

// Squid applies the first http_access rule that matches, so the order of these lines counts. With
// servicePort 8443, a CONNECT to port 443 is denied before any login is asked for; one to 8443
// passes that rule and reaches the login or localhost rule. What matches neither ends at the final
// "deny all".
std::string Config(const std::string& folder, unsigned short port, unsigned short servicePort,
                   SquidProxy::Login login, const std::string& authParams) {
    std::ostringstream config;
    config << "http_port 127.0.0.1:" << port << "\n"
           << "visible_hostname taskvale-test-proxy\n"
           << "pid_filename " << folder << "/squid.pid\n"
           << "cache_log " << folder << "/cache.log\n"
           << "access_log stdio:" << folder << "/access.log\n"
           << "coredump_dir " << folder << "\n"
           << "cache_store_log none\nnetdb_filename none\npinger_enable off\nlogfile_rotate 0\n"
           << "buffered_logs off\ncache deny all\ncache_mem 8 MB\nshutdown_lifetime 0 seconds\n"
           << "acl CONNECT method CONNECT\n"
           << "acl service_port port " << servicePort << "\n"
           << "http_access deny CONNECT !service_port\n";
    if (login == SquidProxy::Login::Basic)
        config << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << folder << "/passwords\n"
               << "auth_param basic children 2 startup=1 idle=1\n"
               << "auth_param basic realm taskvale-test\n";
    if (login == SquidProxy::Login::Windows)
        config << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\n"
               << "auth_param ntlm children 2 startup=0 idle=1\n";
    if (login == SquidProxy::Login::Helpers)
        config << authParams << "\n";
    // The proxy_auth acl needs an authentication scheme defined above it, so this must stay below
    // the auth_param branches.
    if (login != SquidProxy::Login::None)
        config << "acl login proxy_auth REQUIRED\nhttp_access allow login\n";
    else
        config << "http_access allow localhost\n";
    config << "http_access deny all\n";
    return config.str();
}

} // namespace

SquidProxy::SquidProxy(unsigned short servicePort, Login login, std::vector<User> users) {
    MakeFolder();
    if (login == Login::Basic) {
        const std::filesystem::path passwords = folder_ + "/passwords";
        std::ofstream out(passwords);
        // One NAME:HASH line per user. The "$1$" prefix selects crypt's MD5 scheme, and the text
        // up to the next "$" is the salt, so a password gives the same hash in each run.
        for (const User& user : users)
            out << user.name << ":" << crypt(user.password.c_str(), "$1$taskvale$") << "\n";
        // Closed before Launch, so that the lines are on disk when the helper started with squid
        // opens the file.
        out.close();
        // Mode 0600 leaves reading to the owner, which is why the file then has to change hands
        // when root runs the tests.
        chmod(passwords.c_str(), 0600);
        HandToSquidsUser(passwords);
    }
    Launch(servicePort, login, {});
}

SquidProxy::SquidProxy(unsigned short servicePort, const std::string& authParams) {
    MakeFolder();
    Launch(servicePort, Login::Helpers, authParams);
}

void SquidProxy::MakeFolder() {
    // Checked before anything is created, so a machine without squid is left with no stray folder.
    if (access(kSquid, X_OK) != 0)
        throw std::runtime_error(
            "SquidProxy: no squid at /usr/sbin/squid (scripts/install-deps.sh installs it)");
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/taskvale-squid-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("SquidProxy: cannot make a folder");
    folder_ = pattern;
    chmod(folder_.c_str(), 0700);
    HandToSquidsUser(folder_);
}

void SquidProxy::Launch(unsigned short servicePort, Login login, const std::string& authParams) {
    // A port that was free a moment ago may be taken by the time squid binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const unsigned short port = testsupport::FreeLoopbackPort();
        if (Start(port, Config(folder_, port, servicePort, login, authParams))) {
            port_ = port;
            return;
        }
    }
    // The log has to be read before its folder goes. The folder is removed here because Launch
    // runs inside a constructor, and an object whose constructor throws gets no destructor call.
    const std::string log = ReadFile(folder_ + "/cache.log");
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("SquidProxy: squid did not start; its log:\n" + log);
}

SquidProxy::~SquidProxy() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool SquidProxy::Start(unsigned short port, const std::string& config) {
    const std::string configFile = folder_ + "/squid.conf";
    std::ofstream(configFile) << config;
    static std::atomic<int> instances{0};
    // Squid names its shared memory after the service name; each instance has its own.
    name_ = "taskvale" + std::to_string(getpid()) + "x" + std::to_string(++instances);
    testsupport::ProcessStreams streams;
    streams.outputFile = folder_ + "/squid.out";
    try {
        squid_ = std::make_unique<testsupport::TiedProcess>(
            std::vector<std::string>{kSquid, "-N", "-n", name_, "-f", configFile},
            testsupport::CurrentEnvironment(), streams);
    } catch (const std::runtime_error&) {
        return false;
    }
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (squid_->Status()) {
            squid_.reset();
            return false;
        }
        if (testsupport::LoopbackAccepts(port))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    Stop();
    return false;
}

void SquidProxy::Stop() {
    if (squid_) {
        // With shutdown_lifetime 0 squid ends within moments of SIGTERM, and removes its shared
        // memory on the way; SIGKILL only when it does not.
        squid_->Stop(15s);
        squid_.reset();
        // A squid that did not end normally leaves its shared memory behind.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored))
            if (entry.path().filename().string().rfind(name_ + "-", 0) == 0)
                std::filesystem::remove(entry.path(), ignored);
    }
}

std::string SquidProxy::Address() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Both conditions must hold on the same line. An empty text is found in any line, so it counts all
// CONNECT lines.
std::size_t SquidProxy::Connects(const std::string& text) const {
    std::size_t count = 0;
    std::istringstream in(AccessLog());
    for (std::string line; std::getline(in, line);)
        count += line.find(" CONNECT ") != std::string::npos && line.find(text) != std::string::npos;
    return count;
}

std::string SquidProxy::AccessLog() const {
    return ReadFile(folder_ + "/access.log");
}

std::string SquidProxy::AwaitLogged(const std::string& text, std::size_t times,
                                    std::chrono::seconds within) const {
    const auto lines = [&text](const std::string& log) {
        std::size_t count = 0;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos;
        return count;
    };
    // The log is read once before the first check, so text that is already there costs no wait.
    // When time runs out the log is returned all the same, and the caller has to check whether it
    // holds enough lines.
    const auto giveUp = std::chrono::steady_clock::now() + within;
    std::string log = AccessLog();
    while (lines(log) < times && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(50ms);
        log = AccessLog();
    }
    return log;
}
