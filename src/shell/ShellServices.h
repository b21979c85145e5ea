#pragma once

#include "platform/CommandLine.h"
#include "platform/SettingsStore.h"
#include "shell/TrayBalloon.h"

#include <functional>
#include <memory>
#include <string>

namespace Projectapi {
class ActivityLog;
}
class DiagnosticsLogFile;

namespace platform {
class ManagedSettingsSource;
class Autostart;
class CredentialVault;
class DataProtection;
class Desktop;
class NetworkWatch;
class DesktopNotifications;
class ProcessLauncher;
class QuietTime;
class ResumeWatch;
} // namespace platform

// What the tray program needs of the world outside it. The program passes the real
// implementations; tests pass temporary stores and a recording desktop.
struct ShellServices {
    std::function<std::unique_ptr<platform::SettingsStore>(platform::StoreAccess)> openStore;
    platform::DataProtection* protection = nullptr;
    // Where proxy credentials that the user asks to remember are kept; none: typed ones serve
    // this run only.
    platform::CredentialVault* credentials = nullptr;
    platform::Autostart* autostart = nullptr;
    platform::Desktop* desktop = nullptr;
    platform::ProcessLauncher* launcher = nullptr;
    std::string executablePath;
    platform::CommandLine commandLine;
    // The executable to delete (option "i"), when the relocation that started this process
    // handed it over outside the command line and "-i" came without a value.
    std::string replacedExecutable;
    // The IT department's policies and presets; none when null.
    platform::ManagedSettingsSource* managedSettings = nullptr;
    // The diagnostics log; nothing is written down when null.
    DiagnosticsLogFile* log = nullptr;
    // Where balloons go; when empty, the tray icon shows them.
    std::function<void(const Balloon&)> showBalloon;
    // Whether the desktop asks for quiet, and when the system wakes and the network returns;
    // each may be null: never quiet, no catching up.
    platform::QuietTime* quietTime = nullptr;
    platform::ResumeWatch* resumeWatch = nullptr;
    platform::NetworkWatch* networkWatch = nullptr;
    // The desktop's notification server, where the program speaks to one itself; none when null.
    platform::DesktopNotifications* notifications = nullptr;
};
