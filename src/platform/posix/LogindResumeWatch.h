#pragma once

#include "platform/ResumeWatch.h"

#include <QDBusConnection>
#include <QObject>

namespace platform {

// logind says PrepareForSleep(true) before the system sleeps and PrepareForSleep(false) once it
// has woken; only logind itself (the name org.freedesktop.login1) is listened to.
class LogindResumeWatch : public QObject, public ResumeWatch {
    Q_OBJECT

public:
    explicit LogindResumeWatch(const QDBusConnection& system);

private slots:
    void PrepareForSleep(bool sleeping);
};

} // namespace platform
