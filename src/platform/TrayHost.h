#pragma once

#include <string>

namespace platform {

// The kind of notification area that shows the tray icon. A classic one (the Windows
// notification area, an X11 system tray that embeds the icon) reports a double click of its
// own. A StatusNotifierItem host on D-Bus (KDE Plasma, LXQt, Xfce's status notifier plugin,
// GNOME's AppIndicator extension) calls the icon's Activate once for every click and knows
// no double click.
enum class TrayHost { Classic, StatusNotifier };

// The host of the icon that Qt's platform plugin `qpaPlatform` ("xcb", "wayland", "windows",
// "offscreen", ...) makes now. Asked once, right after the icon is made, since Qt decides once.
TrayHost TrayHostFor(const std::string& qpaPlatform);

} // namespace platform
