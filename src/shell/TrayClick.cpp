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
