#pragma once

#include <QSystemTrayIcon>

// The two events the click handling tells apart.
enum class TrayClick { None, Click, DoubleClick };

// Qt reports a left click as Trigger and a double click as DoubleClick, but not at the same
// moment everywhere: on X11 the Trigger comes with the press, on Windows with the release,
// and Qt on Windows drops the release that follows a double click. Either way a double click
// arrives as Trigger, DoubleClick (plus, where the second release is reported, a Trigger that
// falls into the lockout), which the click handling turns into the double-click action alone.
// The context menu and the middle button are not clicks here.
TrayClick TrayClickFor(QSystemTrayIcon::ActivationReason reason);
