#include "platform/TrayHost.h"

#include "platform/posix/StatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace platform {

namespace {
constexpr int kWatcherAnswerMs = 3000;
const QString kWatcher = "org.kde.StatusNotifierWatcher";
} // namespace

bool StatusNotifierHostRegistered(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcher, "/StatusNotifierWatcher",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << kWatcher << QString("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kWatcherAnswerMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// Qt 6 on X11 and Wayland makes its tray icon through the platform theme, which chooses the
// StatusNotifierItem when the session bus has a watcher with a registered host, and otherwise
// leaves the icon to the X11 system tray. The other platform plugins (offscreen, minimal, ...)
// show no icon at all.
TrayHost TrayHostFor(const std::string& qpaPlatform) {
    const bool themedByQt = qpaPlatform == "xcb" || qpaPlatform.rfind("wayland", 0) == 0;
    if (themedByQt && StatusNotifierHostRegistered(QDBusConnection::sessionBus()))
        return TrayHost::StatusNotifier;
    return TrayHost::Classic;
}

} // namespace platform
