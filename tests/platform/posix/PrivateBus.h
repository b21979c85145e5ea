#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// The application object that D-Bus and the sockets' notifiers need; made once per process.
void EnsureEventLoop();

// Lets the event loop run until `done` or the deadline, a generous bound only for a signal
// that never comes.
bool RunEventsUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds within = std::chrono::seconds(10));

// Once the bus has answered a call on `connection`, every message it sent there before has
// arrived; the events that deliver them are run here. So what a signal was to do is done.
void DeliverPending(QDBusConnection connection);

// A D-Bus daemon of the test's own, ended with the object: the tests' session bus, or their
// "system" bus with logind on it.
class PrivateBus {
public:
    // Starts the daemon, or says why it cannot.
    static std::unique_ptr<PrivateBus> Start(std::string& whyNot);
    ~PrivateBus();

    const std::string& Address() const { return address_; }
    // A connection of its own to the bus; each call makes another.
    QDBusConnection Connect();

private:
    PrivateBus() = default;

    QProcess daemon_;
    std::string address_;
    std::vector<QString> connections_;
};
