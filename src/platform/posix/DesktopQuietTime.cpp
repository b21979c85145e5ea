// GLib's headers name members "signals", which Qt's keywords would turn into "public".
#include <gio/gio.h>

#include "platform/posix/DesktopQuietTime.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace platform {

namespace {

const QString kServer = "org.freedesktop.Notifications";
const QString kServerPath = "/org/freedesktop/Notifications";
const QString kProperties = "org.freedesktop.DBus.Properties";
const QString kInhibited = "Inhibited";
constexpr int kServerAnswerMs = 3000;
constexpr const char* kGnomeSchema = "org.gnome.desktop.notifications";
constexpr const char* kShowBanners = "show-banners";

// GNOME's settings when its schema is installed; g_settings_new would end the program otherwise.
GSettings* GnomeNotificationSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kGnomeSchema, TRUE) : nullptr;
    if (!schema)
        return nullptr;
    g_settings_schema_unref(schema);
    return g_settings_new(kGnomeSchema);
}

} // namespace

DesktopQuietTime::DesktopQuietTime(const QDBusConnection& session) : bus_(session) {
    if (bus_.isConnected()) {
        bus_.connect(kServer, kServerPath, kProperties, "PropertiesChanged", this,
                     SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
        // A server that starts, or another that takes over, brings its own state.
        auto* owner = new QDBusServiceWatcher(kServer, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { ReadInhibited(); });
        ReadInhibited();
    }
    gnome_ = GnomeNotificationSettings();
    if (gnome_)
        g_signal_connect(gnome_, "changed::show-banners", G_CALLBACK(+[](GSettings*, gchar*, gpointer self) {
                             static_cast<DesktopQuietTime*>(self)->Changed();
                         }),
                         this);
}

DesktopQuietTime::~DesktopQuietTime() {
    if (gnome_) {
        g_signal_handlers_disconnect_by_data(gnome_, this);
        g_object_unref(gnome_);
    }
}

bool DesktopQuietTime::UserIsBusy() {
    return inhibited_ || (gnome_ && !g_settings_get_boolean(gnome_, kShowBanners));
}

void DesktopQuietTime::ReadInhibited() {
    QDBusMessage get = QDBusMessage::createMethodCall(kServer, kServerPath, kProperties, "Get");
    get << kServer << kInhibited;
    // Asking must not start a server that is not running; one started so would not be quiet.
    get.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, kServerAnswerMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A server without the property (GNOME's, most others) never asks for quiet this way.
        SetInhibited(!reply.isError() && reply.value().variant().toBool());
    });
}

void DesktopQuietTime::PropertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated) {
    if (interface != kServer)
        return;
    if (changed.contains(kInhibited))
        SetInhibited(changed.value(kInhibited).toBool());
    else if (invalidated.contains(kInhibited))
        ReadInhibited();
}

void DesktopQuietTime::SetInhibited(bool inhibited) {
    if (inhibited == inhibited_)
        return;
    inhibited_ = inhibited;
    Changed();
}

void DesktopQuietTime::Changed() {
    if (OnChange)
        OnChange();
}

std::unique_ptr<QuietTime> CreateDesktopQuietTime() {
    return std::make_unique<DesktopQuietTime>(QDBusConnection::sessionBus());
}

} // namespace platform
