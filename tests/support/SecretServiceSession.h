#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

// A D-Bus session bus of the test's own (dbus-daemon with a configuration of its own that starts
// no service on demand), and on it, when asked, GNOME Keyring's Secret Service with a login
// keyring unlocked for the test, its files in `folder`. While it lives, DBUS_SESSION_BUS_ADDRESS
// names the bus in this process and the processes it starts; the daemons are stopped and the
// variable given back with the object.
class SecretServiceSession {
public:
    enum class Provider { None, GnomeKeyring };

    // Starts the bus and the provider, or says in `whyNot` why they cannot run here.
    static std::unique_ptr<SecretServiceSession> Start(const std::filesystem::path& folder, Provider provider,
                                                       std::string& whyNot);
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    const std::string& Address() const { return address_; }
    // Stops the provider, as when the user's keyring daemon ends.
    void StopProvider();

private:
    SecretServiceSession() = default;

    std::string address_;
    std::string previousAddress_;
    bool hadAddress_ = false;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
};
