#include "SecretServiceSession.h"

#include "TempFolder.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& command, int input, const std::filesystem::path& output) {
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void Stop(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(20ms);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

bool Exists(const char* tool) {
    for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/bin/"})
        if (access((std::string(folder) + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool SecretsOwned(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    } else {
        g_error_free(error);
    }
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return owned;
}

} // namespace

std::unique_ptr<SecretServiceSession> SecretServiceSession::Start(const std::filesystem::path& folder,
                                                                  Provider provider, std::string& whyNot) {
    if (!Exists("dbus-daemon")) {
        whyNot = "dbus-daemon is not installed (scripts/install-deps.sh installs dbus)";
        return nullptr;
    }
    if (provider == Provider::GnomeKeyring && !Exists("gnome-keyring-daemon")) {
        whyNot = "gnome-keyring-daemon is not installed (scripts/install-deps.sh installs gnome-keyring)";
        return nullptr;
    }
    std::unique_ptr<SecretServiceSession> session(new SecretServiceSession());
    std::filesystem::create_directories(folder);
    const std::filesystem::path config = folder / "session-bus.conf";
    WriteFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n"
              "  <type>session</type>\n  <listen>unix:dir=" +
                  folder.string() +
                  "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
                  "    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
    const std::filesystem::path addressFile = folder / "session-bus.address";
    session->bus_ =
        Spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"}, -1,
              addressFile);
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (session->address_.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::ifstream in(addressFile);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("unix:", 0) == 0)
                session->address_ = line;
        if (session->address_.empty())
            std::this_thread::sleep_for(20ms);
    }
    if (session->address_.empty()) {
        whyNot = "dbus-daemon did not start (see " + addressFile.string() + ")";
        return nullptr;
    }
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    session->hadAddress_ = previous != nullptr;
    session->previousAddress_ = previous ? previous : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", session->address_.c_str(), 1);
    if (provider == Provider::None)
        return session;

    int password[2];
    if (pipe2(password, O_CLOEXEC) != 0) {
        whyNot = "no pipe for the keyring's password";
        return nullptr;
    }
    const std::filesystem::path log = folder / "gnome-keyring.log";
    session->keyring_ =
        Spawn({"gnome-keyring-daemon", "--unlock", "--foreground", "--components=secrets"}, password[0], log);
    close(password[0]);
    const std::string unlock = "taskvale-test-keyring";
    const bool written =
        write(password[1], unlock.data(), unlock.size()) == static_cast<ssize_t>(unlock.size());
    close(password[1]);
    const auto ready = std::chrono::steady_clock::now() + 20s;
    while (written && !SecretsOwned(session->address_) && std::chrono::steady_clock::now() < ready)
        std::this_thread::sleep_for(50ms);
    if (!written || !SecretsOwned(session->address_)) {
        whyNot = "gnome-keyring-daemon did not start (see " + log.string() + ")";
        return nullptr;
    }
    return session;
}

void SecretServiceSession::StopProvider() {
    Stop(keyring_);
}

SecretServiceSession::~SecretServiceSession() {
    Stop(keyring_);
    Stop(bus_);
    if (hadAddress_)
        setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
