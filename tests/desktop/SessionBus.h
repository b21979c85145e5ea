#pragma once

#include "ChildProcess.h"

#include <QDBusConnection>
#include <QVariantList>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

// A D-Bus session bus of one test's own (dbus-daemon), with what a desktop that speaks D-Bus
// puts on it: the tray host (tests/desktop/FakeTrayHost.cpp: StatusNotifierWatcher, host,
// notification server) and, for screen readers, the accessibility bus (at-spi2-core).
class SessionBus {
public:
    // Starts the bus, or says why it cannot.
    static std::unique_ptr<SessionBus> Start(const std::filesystem::path& folder, std::string& whyNot);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // The environment under which a program uses this bus.
    std::map<std::string, std::string> Environment() const;
    // The test's own connection to the bus.
    QDBusConnection Connection() const;

    // Starts the fake tray host with its arguments and waits until it answers.
    bool StartTrayHost(const std::vector<std::string>& arguments, std::string& whyNot);
    // Calls one of the fake host's methods (org.taskvale.FakeTrayHost) and returns the reply's
    // arguments; empty when the call failed.
    QVariantList CallHost(const QString& method, const QVariantList& arguments = {});
    // Starts the accessibility bus on the display, as a desktop does for screen readers.
    bool StartAccessibilityBus(const std::map<std::string, std::string>& display, std::string& whyNot);

private:
    SessionBus() = default;

    std::filesystem::path folder_;
    std::string address_;
    QString connectionName_;
    std::unique_ptr<ChildProcess> daemon_;
    std::unique_ptr<ChildProcess> trayHost_;
    std::unique_ptr<ChildProcess> accessibility_;
};

} // namespace desktop
