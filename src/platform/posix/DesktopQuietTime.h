#pragma once

#include "platform/QuietTime.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

typedef struct _GSettings GSettings;

namespace platform {

// Quiet on a Linux desktop: the notification server's `Inhibited` property (KDE Plasma's
// "Do not disturb", with PropertiesChanged), or GNOME's org.gnome.desktop.notifications
// `show-banners` set off. The property is read once, again whenever a server takes the name,
// and otherwise followed through its change signal, so that asking waits for no other program.
class DesktopQuietTime : public QObject, public QuietTime {
    Q_OBJECT

public:
    explicit DesktopQuietTime(const QDBusConnection& session);
    ~DesktopQuietTime() override;

    bool UserIsBusy() override;

private slots:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void ReadInhibited();
    void SetInhibited(bool inhibited);
    void Changed();

    QDBusConnection bus_;
    bool inhibited_ = false;
    GSettings* gnome_ = nullptr;
};

} // namespace platform
