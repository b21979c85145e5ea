#include "platform/Autostart.h"

#include "platform/SettingsStore.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/XdgAutostartFolder.h"

#include <cerrno>

namespace platform {

namespace {

constexpr const char* kEntryName = "Harbolt";

// The entry in $XDG_CONFIG_HOME/autostart, where desktops look for programs to start at log-on.
class XdgAutostart : public Autostart {
public:
    explicit XdgAutostart(std::filesystem::path configHome)
        : folder_(configHome.empty() ? std::filesystem::path() : configHome / "autostart"),
          entries_(folder_) {}

    bool Exists() override { return entries_.Exists(kEntryName); }

    bool Starts(const std::string& executablePath) override {
        const auto program = entries_.ReadProgram(kEntryName);
        return program && AutostartNames(*program, executablePath);
    }

    void Enable(const std::string& executablePath) override {
        if (entries_.WriteProgram(kEntryName, AutostartCommand(executablePath)))
            return;
        const std::filesystem::path entry = folder_ / (std::string(kEntryName) + ".desktop");
        throw StoreError("Failed to set data for value \"" + std::string(kEntryName) + "\" (" +
                         posix::FailureText(entry, errno) + ")");
    }

    bool Disable() override { return entries_.Remove(kEntryName); }

private:
    std::filesystem::path folder_;
    posix::XdgAutostartFolder entries_;
};

} // namespace

// The autostart entry's own Exec line quotes the path, so the value is the plain path.
std::string AutostartCommand(const std::string& executablePath) {
    return executablePath;
}

std::unique_ptr<Autostart> CreateUserAutostart() {
    return std::make_unique<XdgAutostart>(posix::ConfigHome());
}

} // namespace platform
