#pragma once

class QDBusConnection;

namespace platform {

// True when the bus has a StatusNotifierWatcher that reports a registered host: Qt's own test
// for showing its icon as a StatusNotifierItem rather than in an X11 system tray. The watcher
// is another program, so the answer is waited for a bounded time, and no answer counts as none.
bool StatusNotifierHostRegistered(const QDBusConnection& bus);

} // namespace platform
