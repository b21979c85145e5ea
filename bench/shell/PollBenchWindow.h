#pragma once

#include "forms/uTrayIcon.h"
#include "platform/Autostart.h"
#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"
#include "platform/Timer.h"
#include "service/ApiSession.h"
#include "shell/NotificationPoll.h"
#include "shell/TrayProgram.h"
#include "support/Controls.h"
#include "support/RecordingDesktop.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <memory>
#include <string>

// The real per-user store and data protection, with the desktop edges recorded.
inline ShellServices RecordingServices(platform::DataProtection& protection, RecordingDesktop& desktop,
                                       RecordingLauncher& launcher, const std::string& executablePath) {
    // Made on the first call and kept until the process ends, so the plain pointer put into each
    // ShellServices stays valid.
    static const std::unique_ptr<platform::Autostart> autostart = platform::CreateUserAutostart();
    ShellServices services;
    services.openStore = [](platform::StoreAccess access) {
        return platform::OpenSettingsStore(platform::RootKey::CurrentUser, access);
    };
    // From here on plain addresses are stored without ownership, so the caller's objects must
    // outlive the use of the returned services.
    services.protection = &protection;
    services.autostart = autostart.get();
    services.desktop = &desktop;
    services.launcher = &launcher;
    services.executablePath = executablePath;
    return services;
}

// The tray program, started in a temporary home with recording desktop edges and balloons that
// go nowhere; its timer is stopped so that only the benchmark polls.
class PollBenchWindow {
public:
    explicit PollBenchWindow(const std::string& apiKey) {
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        protection_ = platform::CreateUserDataProtection();
        ShellServices services =
            RecordingServices(*protection_, desktop, launcher_, (home / "taskvale-zaza").string());
        services.showBalloon = [](const Balloon&) {};
        program = std::make_unique<TrayProgram>(std::move(services));
        program->FormCreate();
        program->Poll().Timer1->SetEnabled(false);
        program->Session().SetApiKey(apiKey);
    }

    TempFolder home;
    RecordingDesktop desktop;
    std::unique_ptr<TrayProgram> program;

private:
    std::unique_ptr<platform::DataProtection> protection_;
    RecordingLauncher launcher_;
};

// Content-Length counts bytes, which is what size() returns, so UTF-8 text in the body is framed
// correctly too.
inline std::string Answer200(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A notifications answer with `count` notifications that look like the service's.
inline std::string NotificationsBody(int count) {
    std::string body = R"({"data":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        // Starting at 100000 keeps the number at six digits for up to 900,000 notifications. Each
        // one therefore adds the same number of bytes, and a body size can be turned into a count
        // by division.
        const std::string id = std::to_string(100000 + i);
        // In a raw string the two backslashes stay two, which JSON reads as one.
        body += R"({"id":)" + id +
                R"(,"type":"App\\Notifications\\TaskCommented","updated_at":"2024-03-01T10:15:42.000000Z",)"
                R"("data":{"message":"hat die Aufgabe <b>Angebot )" +
                id +
                R"(</b> kommentiert",)"
                R"("link":"https://harbolt.example/projects/7/tasks/)" +
                id + R"(","user":{"id":12,"name":"<b>Anna Berg</b>"}}})";
    }
    return body + R"(],"meta":{"total":)" + std::to_string(count) + "}}";
}
