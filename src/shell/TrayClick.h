#pragma once

#include <QSystemTrayIcon>

// The two events the click handling tells apart.
enum class TrayClick { None, Click, DoubleClick };

// Qt reports a left click as Trigger and a double click as DoubleClick on every platform,
// but not at the same moment: on X11 and macOS the Trigger comes with the press, on Windows
// with the release, and Windows drops the release that follows a double click. Either way a
// double click arrives as Trigger, DoubleClick (plus, from some systems, a trailing Trigger
// that falls into the lockout), which the click handling turns into the double-click action
// alone. The context menu and the middle button are not clicks here.
TrayClick TrayClickFor(QSystemTrayIcon::ActivationReason reason);
