#include "platform/posix/LogindResumeWatch.h"

namespace platform {

LogindResumeWatch::LogindResumeWatch(const QDBusConnection& system) {
    if (system.isConnected())
        QDBusConnection(system).connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", "PrepareForSleep", this,
                                        SLOT(PrepareForSleep(bool)));
}

void LogindResumeWatch::PrepareForSleep(bool sleeping) {
    if (!sleeping && OnResumed)
        OnResumed();
}

std::unique_ptr<ResumeWatch> CreateResumeWatch() {
    return std::make_unique<LogindResumeWatch>(QDBusConnection::systemBus());
}

} // namespace platform
