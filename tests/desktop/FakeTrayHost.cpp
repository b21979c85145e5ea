// A notification area that speaks D-Bus, as KDE Plasma, LXQt or Xfce's status notifier plugin
// do, reduced to what the desktop tests need: on the session bus it is the
// StatusNotifierWatcher with a registered host (so Qt shows its icon there and not in an X
// tray), the notification server that takes the balloons, and the panel that clicks the
// icon and opens its menu. The tests steer it through org.taskvale.FakeTrayHost:
//
//   Items() -> as                   the registered icons, "service/path"
//   Click(i times, i gapMs)         Activate on the first icon, `times` times, gapMs apart
//   Notifications() -> as           the balloons received, "summary\nbody"
//   NotifyCalls() -> as             each Notify, "id\treplaces_id\tsummary\tbody\tactions", the
//                                   actions' keys and labels joined by "|"
//   Invoke(u id, s key)             the user chooses the action `key` of notification `id`
//                                   (ActionInvoked), which then closes (NotificationClosed)
//   MenuLabels() -> as              the icon's menu through com.canonical.dbusmenu, submenu
//                                   entries as "Befehle/Jetzt Prüfen"
//   ChooseMenuItem(s label) -> b    clicks that entry, as a user in the panel's menu would
//   ToolTip() -> s                  the title of the icon's tooltip
//   SetInhibited(b)                 the notification server's "Do not disturb", as KDE Plasma's
//                                   offers it: its Inhibited property, with PropertiesChanged
//
// With --without-host it is a watcher alone, which reports no registered host; with
// --notification-actions its notification server has the "actions" capability. A Notify that
// names an id still shown replaces that notification and keeps its id. Every call it receives
// and makes is logged on standard output.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

constexpr int kCallTimeoutMs = 5000;
const QString kItemInterface = "org.kde.StatusNotifierItem";
const QString kMenuInterface = "com.canonical.dbusmenu";
const QString kProperties = "org.freedesktop.DBus.Properties";

void Log(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

struct MenuEntry {
    int id = 0;
    QString label; // with the submenus above it, "Befehle/Jetzt Prüfen"
};

// One node of a dbusmenu layout, (ia{sv}av), flattened into entries with their paths.
void ReadLayout(const QDBusArgument& node, const QString& above, QList<MenuEntry>& entries) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    QString label = properties.value("label").toString();
    label.remove('_'); // the mnemonic marker
    const QString path = above.isEmpty() || label.isEmpty() ? label : above + "/" + label;
    if (id != 0 && !label.isEmpty() && properties.value("visible", true).toBool())
        entries.append({id, path});
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        ReadLayout(child.variant().value<QDBusArgument>(), id == 0 ? QString() : path, entries);
    }
    node.endArray();
    node.endStructure();
}

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    explicit Watcher(bool withHost) : withHost_(withHost) {}

    QStringList Items() const { return items_; }
    bool HostRegistered() const { return withHost_; }
    int ProtocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        // An item names its service, or only its object path on the caller's connection.
        const QString item = serviceOrPath.startsWith('/') ? message().service() + serviceOrPath
                                                           : serviceOrPath + "/StatusNotifierItem";
        Log("RegisterStatusNotifierItem " + item);
        if (!items_.contains(item))
            items_.append(item);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString& service) { Log("RegisterStatusNotifierHost " + service); }

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    bool withHost_;
    QStringList items_;
};

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ Inhibited)

public:
    Notifications(QDBusConnection bus, bool withActions) : bus_(bus), withActions_(withActions) {}

    QStringList received;
    QStringList calls;

    void Invoke(uint id, const QString& key) {
        if (!shown_.contains(id))
            return;
        Log(QString("ActionInvoked %1 %2").arg(id).arg(key));
        emit ActionInvoked(id, key);
        shown_.removeAll(id);
        emit NotificationClosed(id, 2);
    }

    bool Inhibited() const { return inhibited_; }
    void SetInhibited(bool inhibited) {
        Log(QString("SetInhibited %1").arg(inhibited));
        inhibited_ = inhibited;
        QDBusMessage changed =
            QDBusMessage::createSignal("/org/freedesktop/Notifications", kProperties, "PropertiesChanged");
        changed << QString("org.freedesktop.Notifications") << QVariantMap{{"Inhibited", inhibited}}
                << QStringList();
        bus_.send(changed);
    }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeoutMs) {
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        const uint id = replacesId != 0 && shown_.contains(replacesId) ? replacesId : ++lastId_;
        if (!shown_.contains(id))
            shown_.append(id);
        Log(QString("Notify %1 [%2] %3 (%4 ms) -> %5").arg(appName, summary, body).arg(timeoutMs).arg(id));
        received.append(summary + "\n" + body);
        calls.append(
            QString("%1\t%2\t%3\t%4\t%5").arg(id).arg(replacesId).arg(summary, body, actions.join('|')));
        return id;
    }
    QStringList GetCapabilities() {
        return withActions_ ? QStringList{"body", "actions"} : QStringList{"body"};
    }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = "Taskvale-Zaza tests";
        version = "1";
        specVersion = "1.2";
        return "fake-tray-host";
    }
    void CloseNotification(uint id) {
        shown_.removeAll(id);
        emit NotificationClosed(id, 3);
    }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& action);

private:
    QDBusConnection bus_;
    bool inhibited_ = false;
    bool withActions_;
    uint lastId_ = 0;
    QList<uint> shown_;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.taskvale.FakeTrayHost")

public:
    Control(QDBusConnection bus, const Watcher& watcher, Notifications& notifications)
        : bus_(bus), watcher_(watcher), notifications_(notifications) {}

public slots:
    QStringList Items() { return watcher_.Items(); }
    QStringList Notifications() { return notifications_.received; }
    void SetInhibited(bool inhibited) { notifications_.SetInhibited(inhibited); }
    QStringList NotifyCalls() { return notifications_.calls; }
    void Invoke(uint id, const QString& key) { notifications_.Invoke(id, key); }

    void Click(int times, int gapMs) {
        // Paced by the message loop, so that the host keeps answering meanwhile.
        for (int click = 0; click < times; ++click)
            QTimer::singleShot(click * gapMs, this, [this] {
                if (const auto item = FirstItem())
                    Send(item->first, item->second, kItemInterface, "Activate", {0, 0}, false);
            });
    }

    QStringList MenuLabels() {
        QStringList labels;
        for (const MenuEntry& entry : Menu())
            labels.append(entry.label);
        return labels;
    }

    bool ChooseMenuItem(const QString& label) {
        const auto item = FirstItem();
        if (!item)
            return false;
        for (const MenuEntry& entry : Menu()) {
            if (entry.label != label)
                continue;
            const QString menu = MenuPath(*item);
            Send(item->first, menu, kMenuInterface, "AboutToShow", {0}, true);
            Send(item->first, menu, kMenuInterface, "Event",
                 {entry.id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}, false);
            return true;
        }
        return false;
    }

    QString ToolTip() {
        const auto item = FirstItem();
        if (!item)
            return {};
        const QDBusMessage reply =
            Send(item->first, item->second, kProperties, "Get", {kItemInterface, QString("ToolTip")}, true);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // (sa(iiay)ss): icon name, icon pixmaps, title, description.
        const QDBusArgument tip =
            reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QString iconName, title, description;
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        while (!tip.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            tip.beginStructure();
            tip >> width >> height >> pixels;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> description;
        tip.endStructure();
        return title;
    }

private:
    using Item = std::pair<QString, QString>; // service, object path

    std::optional<Item> FirstItem() const {
        const QStringList items = watcher_.Items();
        if (items.isEmpty())
            return std::nullopt;
        const QString& item = items.first();
        const auto slash = item.indexOf('/');
        return Item{item.left(slash), item.mid(slash)};
    }

    QDBusMessage Send(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments, bool waitForReply) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        Log(QString("-> %1 %2.%3").arg(path, interface, method));
        if (!waitForReply) {
            bus_.asyncCall(call, kCallTimeoutMs);
            return {};
        }
        return bus_.call(call, QDBus::Block, kCallTimeoutMs);
    }

    QString MenuPath(const Item& item) {
        const QDBusMessage reply =
            Send(item.first, item.second, kProperties, "Get", {kItemInterface, QString("Menu")}, true);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    }

    QList<MenuEntry> Menu() {
        QList<MenuEntry> entries;
        const auto item = FirstItem();
        if (!item)
            return entries;
        const QString menu = MenuPath(*item);
        if (menu.isEmpty())
            return entries;
        const QDBusMessage reply =
            Send(item->first, menu, kMenuInterface, "GetLayout", {0, -1, QStringList()}, true);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return entries;
        ReadLayout(reply.arguments().at(1).value<QDBusArgument>(), QString(), entries);
        return entries;
    }

    QDBusConnection bus_;
    const Watcher& watcher_;
    class Notifications& notifications_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Log("no session bus: " + bus.lastError().message());
        return 1;
    }
    Watcher watcher(!app.arguments().contains("--without-host"));
    Notifications notifications(bus, app.arguments().contains("--notification-actions"));
    Control control(bus, watcher, notifications);
    const auto everything = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                            QDBusConnection::ExportAllProperties;
    const bool registered =
        bus.registerObject("/StatusNotifierWatcher", &watcher, everything) &&
        bus.registerObject("/org/freedesktop/Notifications", &notifications, everything) &&
        bus.registerObject("/", &control, everything) &&
        bus.registerService("org.kde.StatusNotifierWatcher") &&
        bus.registerService("org.freedesktop.Notifications") &&
        // The name the tests wait for: once it is there, the host answers.
        bus.registerService("org.taskvale.FakeTrayHost");
    if (!registered) {
        Log("cannot take the host's names: " + bus.lastError().message());
        return 1;
    }
    Log("ready");
    return app.exec();
}

#include "FakeTrayHost.moc"
