#pragma once

#include "platform/TrayHost.h"

#include <QSystemTrayIcon>
#include <optional>

// The two events the click handling tells apart.
enum class TrayClick { None, Click, DoubleClick };

// Qt reports a left click as Trigger and a double click as DoubleClick, but not at the same
// moment everywhere: on X11 the Trigger comes with the press, on Windows with the release,
// and Qt on Windows drops the release that follows a double click. Either way a double click
// arrives as Trigger, DoubleClick (plus, where the second release is reported, a Trigger that
// falls into the lockout), which the click handling turns into the double-click action alone.
// The context menu and the middle button are not clicks here.
TrayClick TrayClickFor(QSystemTrayIcon::ActivationReason reason);

// A StatusNotifierItem host calls Activate for every click, which Qt reports as Trigger, and
// never reports a double click. There a Trigger that comes less than the desktop's
// double-click interval after the click whose single-click action is pending is the second
// click of a double click. `sincePendingClickMs` is empty while no single click is pending.
// Classic hosts report their double clicks themselves and keep them.
TrayClick TrayClickFor(QSystemTrayIcon::ActivationReason reason, platform::TrayHost host,
                       std::optional<qint64> sincePendingClickMs, int doubleClickIntervalMs);
