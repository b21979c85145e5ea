/*
 * Registers a program to start at log-on through one value in the registry, and checks or removes
 * that value. Each operation opens its own store, for reading or for writing, and keeps no state
 * between calls, so changes made elsewhere are seen at once.
 */
#include "platform/Autostart.h"

#include "platform/SettingsStore.h"

namespace platform {

namespace {

constexpr const char* kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kValueName = "Harbolt";

// The value "Harbolt" under the current user's Run key, which Windows starts at log-on.
class RunValueAutostart : public Autostart {
public:
    bool Exists() override {
        auto registry = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
        return registry->OpenKeyReadOnly(kRunKey) && registry->ValueExists(kValueName);
    }

    bool Starts(const std::string& executablePath) override {
        auto registry = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
        // The value is read only once the key is open and the value is known to exist;
        // AutostartNames then decides whether its command means this executable.
        return registry->OpenKeyReadOnly(kRunKey) && registry->ValueExists(kValueName) &&
               AutostartNames(registry->ReadString(kValueName), executablePath);
    }

    void Enable(const std::string& executablePath) override {
        auto registry = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
        OpenKeyForWriting(*registry, kRunKey);
        registry->WriteString(kValueName, AutostartCommand(executablePath));
    }

    bool Disable() override {
        auto registry = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
        return registry->OpenKey(kRunKey, true) && registry->DeleteValue(kValueName);
    }
};

} // namespace

// Windows splits an unquoted command at blanks, so C:\Program Files\a.exe could be taken for
// C:\Program with an argument. A path without blanks is stored bare.
std::string AutostartCommand(const std::string& executablePath) {
    if (executablePath.find_first_of(" \t") == std::string::npos)
        return executablePath;
    return '"' + executablePath + '"';
}

std::unique_ptr<Autostart> CreateUserAutostart() {
    return std::make_unique<RunValueAutostart>();
}

} // namespace platform
