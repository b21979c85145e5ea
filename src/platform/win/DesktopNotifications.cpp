#include "platform/DesktopNotifications.h"

namespace platform {

// The notification area shows the tray icon's balloons, as toasts on Windows 10 and 11. Toasts
// with buttons would need the WinRT notification interfaces, a Start-menu shortcut carrying the
// program's identity and a COM activator; the balloons' click serves instead.
std::unique_ptr<DesktopNotifications> CreateDesktopNotifications() {
    return nullptr;
}

} // namespace platform
