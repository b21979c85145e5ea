#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

void EnsureEventLoop() {
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const QDeadlineTimer deadline(within);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void DeliverPending(QDBusConnection connection) {
    connection.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId"));
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

std::unique_ptr<PrivateBus> PrivateBus::Start(std::string& whyNot) {
    EnsureEventLoop();
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
        whyNot = "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
        return nullptr;
    }
    std::unique_ptr<PrivateBus> bus(new PrivateBus());
    bus->daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!bus->daemon_.waitForStarted(10000)) {
        whyNot = "dbus-daemon did not start";
        return nullptr;
    }
    QByteArray line;
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!line.endsWith('\n') && !deadline.hasExpired() && bus->daemon_.state() == QProcess::Running) {
        bus->daemon_.waitForReadyRead(100);
        line += bus->daemon_.readAllStandardOutput();
    }
    bus->address_ = line.trimmed().toStdString();
    if (bus->address_.rfind("unix:", 0) != 0) {
        whyNot = "dbus-daemon printed no address";
        return nullptr;
    }
    return bus;
}

PrivateBus::~PrivateBus() {
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connect() {
    static std::atomic<int> made{0};
    const QString name = QString("private-bus-%1").arg(++made);
    connections_.push_back(name);
    return QDBusConnection::connectToBus(QString::fromStdString(address_), name);
}
