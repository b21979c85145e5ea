#include "platform/TestUserProfile.h"

#include <QProcess>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The home folder of the test run, given back when the profile goes; so is its session bus.
std::string g_realHome;
std::optional<std::string> g_realBus;

} // namespace

TestUserProfile::TestUserProfile() {
    std::string pattern = (fs::temp_directory_path() / "taskvale-platform-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    SetTestEnvironmentVariable("XDG_CONFIG_HOME", (folder_ / "config").string());
    SetTestEnvironmentVariable("XDG_DATA_HOME", (folder_ / "data").string());
    const fs::path runtime = folder_ / "run";
    if (mkdir(runtime.c_str(), 0700) != 0)
        throw std::runtime_error("mkdir failed");
    SetTestEnvironmentVariable("XDG_RUNTIME_DIR", runtime.string());
    // The tray program's lock and channel are the home folder's state folder's.
    unsetenv("XDG_STATE_HOME");
    const fs::path home = folder_ / "home";
    if (mkdir(home.c_str(), 0700) != 0)
        throw std::runtime_error("mkdir failed");
    const char* realHome = std::getenv("HOME");
    g_realHome = realHome ? realHome : "";
    SetTestEnvironmentVariable("HOME", home.string());
    // The desktop's keyring on the real session bus is the real user's; a test that wants one
    // brings a bus of its own (support/SecretServiceSession).
    const char* realBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    g_realBus = realBus ? std::optional<std::string>(realBus) : std::nullopt;
    SetTestEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS",
                               "unix:path=" + (folder_ / "no-session-bus").string());
}

TestUserProfile::~TestUserProfile() {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_STATE_HOME");
    if (g_realHome.empty())
        unsetenv("HOME");
    else
        SetTestEnvironmentVariable("HOME", g_realHome);
    if (g_realBus)
        SetTestEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS", *g_realBus);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void SetTestEnvironmentVariable(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

void WriteTestFile(const fs::path& path, const std::string& contents) {
    // Missing parent folders are made first, since ofstream would not create them and the write
    // would fail silently.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

std::string ReadTestFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void EndWithTheTest(QProcess& process) {
    const pid_t test = getpid();
    process.setChildProcessModifier([test] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have ended before the line above.
        if (getppid() != test)
            _exit(127);
    });
}
