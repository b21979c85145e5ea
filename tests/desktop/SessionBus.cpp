/*
 * Runs a dbus-daemon as a child process, connects the test to it and starts the tray host and the
 * accessibility launcher on it when asked. Start hands out a bus only once it is connected, so the
 * other methods can rely on the address and the connection name; CallHost also needs StartTrayHost
 * to have succeeded. Each child writes to its own log in the bus's folder, and the daemon's log is
 * also where its address is read from. A failure is told through whyNot, with the log's path where
 * a child did not come up.
 */
#include "SessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <atomic>
#include <fstream>
#include <sstream>

namespace desktop {

namespace {

using namespace std::chrono_literals;

constexpr int kHostAnswerMs = 10000;
const QString kHostName = "org.taskvale.FakeTrayHost";
constexpr const char* kAccessibilityLauncher = "/usr/libexec/at-spi-bus-launcher";

// The address that dbus-daemon prints once it listens: the first line that is one.
std::string ReadAddress(const std::filesystem::path& output) {
    // Start calls this repeatedly while the daemon is coming up; a file that is missing or has no
    // such line yet gives the empty string, which means "not yet".
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("unix:", 0) == 0)
            return line;
    return {};
}

} // namespace

std::unique_ptr<SessionBus> SessionBus::Start(const std::filesystem::path& folder, std::string& whyNot) {
    if (!ToolExists("dbus-daemon")) {
        whyNot = "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
        return nullptr;
    }
    std::unique_ptr<SessionBus> bus(new SessionBus());
    bus->folder_ = folder;
    std::filesystem::create_directories(folder);
    ChildProcess::Options daemon;
    daemon.arguments = {"dbus-daemon", "--session", "--nofork", "--print-address"};
    daemon.output = folder / "dbus-daemon.log";
    try {
        bus->daemon_ = std::make_unique<ChildProcess>(daemon);
    } catch (const std::exception& error) {
        whyNot = error.what();
        return nullptr;
    }
    // Also ends when the daemon has exited, so that a failed start does not cost the full 20
    // seconds. The address is therefore checked again afterwards.
    WaitUntil(
        [&] { return !(bus->address_ = ReadAddress(daemon.output)).empty() || !bus->daemon_->Running(); },
        20s, 20ms);
    if (bus->address_.empty()) {
        whyNot = "dbus-daemon did not start (see " + daemon.output.string() + ")";
        return nullptr;
    }
    // Qt keeps connections by name for the whole process, and a name already in use would give
    // back the older bus's connection. The first bus gets "test-session-bus-1", the next
    // "test-session-bus-2".
    static std::atomic<int> connections{0};
    bus->connectionName_ = QString("test-session-bus-%1").arg(++connections);
    const QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus->address_), bus->connectionName_);
    if (!connection.isConnected()) {
        whyNot =
            "cannot connect to the test's session bus: " + connection.lastError().message().toStdString();
        // Dropping bus here runs the destructor, which removes the named connection and stops the
        // daemon.
        return nullptr;
    }
    return bus;
}

// The bus's clients go first and the daemon last, so none of them loses its bus while still
// running. The connection name is empty when Start gave up before connecting.
SessionBus::~SessionBus() {
    accessibility_.reset();
    trayHost_.reset();
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
    daemon_.reset();
}

std::map<std::string, std::string> SessionBus::Environment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address_}};
}

QDBusConnection SessionBus::Connection() const {
    // Looks the connection up by its name; the copies share one underlying connection.
    return QDBusConnection(connectionName_);
}

bool SessionBus::StartTrayHost(const std::vector<std::string>& arguments, std::string& whyNot) {
    ChildProcess::Options host;
    host.arguments = {TASKVALE_FAKE_TRAY_HOST};
    host.arguments.insert(host.arguments.end(), arguments.begin(), arguments.end());
    host.environment = Environment();
    host.output = folder_ / "tray-host.log";
    trayHost_ = std::make_unique<ChildProcess>(host);
    const QDBusConnection bus = Connection();
    // The wait ends when the host owns its name or has exited, so Running() is asked once more to
    // tell the two apart.
    if (!WaitUntil(
            [&] { return bus.interface()->isServiceRegistered(kHostName).value() || !trayHost_->Running(); },
            20s, 20ms) ||
        !trayHost_->Running()) {
        whyNot = "the fake tray host did not start (see " + host.output.string() + ")";
        return false;
    }
    return true;
}

QVariantList SessionBus::CallHost(const QString& method, const QVariantList& arguments) {
    // The host uses one name as both service and interface, on the object "/".
    QDBusMessage call = QDBusMessage::createMethodCall(kHostName, "/", kHostName, method);
    call.setArguments(arguments);
    const QDBusMessage reply = Connection().call(call, QDBus::Block, kHostAnswerMs);
    // A method that returns nothing also gives an empty list, so the caller cannot tell it from a
    // failed call.
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList();
}

bool SessionBus::StartAccessibilityBus(const std::map<std::string, std::string>& display,
                                       std::string& whyNot) {
    if (!std::filesystem::exists(kAccessibilityLauncher)) {
        whyNot = std::string(kAccessibilityLauncher) +
                 " is missing (at-spi2-core; scripts/install-deps.sh installs it)";
        return false;
    }
    ChildProcess::Options launcher;
    launcher.arguments = {kAccessibilityLauncher, "--launch-immediately"};
    launcher.environment = display;
    // The launcher needs the display's variables and this bus's address, since it has to claim its
    // name here and not on the bus of the user's own session.
    launcher.environment.merge(Environment());
    launcher.output = folder_ / "at-spi-bus-launcher.log";
    accessibility_ = std::make_unique<ChildProcess>(launcher);
    const QDBusConnection bus = Connection();
    // Clients ask the owner of this name for the accessibility bus's address, so the bus is of use
    // only once the name is registered.
    if (!WaitUntil([&] { return bus.interface()->isServiceRegistered("org.a11y.Bus").value(); }, 20s, 50ms)) {
        whyNot = "the accessibility bus did not start (see " + launcher.output.string() + ")";
        return false;
    }
    return true;
}

} // namespace desktop
