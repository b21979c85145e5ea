#include "DesktopSession.h"

#include "SandboxServer.h"

#include <cstdio>
#include <fstream>
#include <functional>

namespace desktop {

std::filesystem::path RunFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(TASKVALE_DESKTOP_RUNS) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path ProgramUnderTest() {
    return TASKVALE_PROGRAM;
}

std::filesystem::path ConfigHome(const std::filesystem::path& folder) {
    return folder / "config";
}

// The user session's runtime folder, where the one tray program keeps its lock and socket: the
// programs of one test meet there, those of different tests never do. Beside the run's folder,
// whose path is too long for a socket's address.
std::filesystem::path RuntimeFolder(const std::filesystem::path& folder) {
    char name[32];
    std::snprintf(name, sizeof name, "taskvale-desktop-%zx", std::hash<std::string>{}(folder.string()));
    const std::filesystem::path runtime = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    return runtime;
}

ChildProcess::Options ProgramOptions(const VirtualDesktop& desktop, const sandbox::SandboxServer& sandbox,
                                     const std::filesystem::path& folder,
                                     const std::filesystem::path& executable,
                                     const std::vector<std::string>& arguments) {
    std::filesystem::create_directories(folder / "home");
    ChildProcess::Options options;
    options.arguments = {executable.string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = desktop.Environment();
    options.environment.insert({{"HOME", (folder / "home").string()},
                                {"XDG_CONFIG_HOME", ConfigHome(folder).string()},
                                {"XDG_DATA_HOME", (folder / "data").string()},
                                {"XDG_RUNTIME_DIR", RuntimeFolder(folder).string()},
                                {"TASKVALE_SERVICE_URL", sandbox.BaseAddress()},
                                {"SSL_CERT_FILE", sandbox.AuthorityFile().string()}});
    // Without a session bus Qt docks its icon in the X tray host, as on a plain X desktop; without
    // the caller's state folder the lock and the log are the run's home's.
    options.unsetEnvironment = {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",      "SESSION_MANAGER",
                                "XDG_CURRENT_DESKTOP",      "QT_QPA_PLATFORMTHEME", "XDG_STATE_HOME"};
    options.output = folder / "program.log";
    return options;
}

void StoreUsableKey(const std::filesystem::path& folder, bool openListAfterPoll,
                    const std::string& moreValues) {
    std::filesystem::create_directories(ConfigHome(folder) / "Brevant");
    std::ofstream(ConfigHome(folder) / "Brevant" / "Taskvale.json")
        << R"({"Software\\Brevant\\Taskvale": {"API-Key": {"type": "REG_SZ", "data": ")"
        << sandbox::SandboxService::kDemoApiKey
        << R"("}, "Tray_OpenEveryUpdate": {"type": "REG_DWORD", "data": )" << (openListAfterPoll ? 1 : 0)
        << "}" << (moreValues.empty() ? "" : ", ") << moreValues << "}}";
}

} // namespace desktop
