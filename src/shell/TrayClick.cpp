/*
 * Sorts Qt's activation reasons into clicks, first by the reason alone, then with the timing that
 * a StatusNotifier host needs.
 */
#include "shell/TrayClick.h"

TrayClick TrayClickFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayClick::Click;
    case QSystemTrayIcon::DoubleClick:
        return TrayClick::DoubleClick;
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
    return TrayClick::None;
}

TrayClick TrayClickFor(QSystemTrayIcon::ActivationReason reason, platform::TrayHost host,
                       std::optional<qint64> sincePendingClickMs, int doubleClickIntervalMs) {
    const TrayClick click = TrayClickFor(reason);
    // With an interval of 400 ms, a Trigger 399 ms after the pending click makes a double click;
    // at 400 ms it stays a single one.
    if (host == platform::TrayHost::StatusNotifier && click == TrayClick::Click && sincePendingClickMs &&
        *sincePendingClickMs < doubleClickIntervalMs)
        return TrayClick::DoubleClick;
    return click;
}
