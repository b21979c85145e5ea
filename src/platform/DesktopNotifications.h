#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One notification as the program hands it to the desktop's notification server.
struct DesktopNotice {
    enum class Icon { None, Information, Warning, Critical };

    std::string appName;
    // The desktop entry that names the program, for servers that show its name and icon.
    std::string desktopEntry;
    std::string title;
    std::string body; // plain text
    Icon icon = Icon::Information;
    int timeoutMs = -1;
    // What the user may choose, as (key, label), in order; the key kDefaultAction is a click on the
    // notification itself and is shown without a button.
    std::vector<std::pair<std::string, std::string>> actions;
    // The program's own name for the notice, handed back with the user's choice.
    std::uint64_t tag = 0;
};

inline constexpr const char* kDefaultAction = "default";

// The desktop's own notification server, where the program speaks to it itself: on Linux
// org.freedesktop.Notifications on the session bus, which offers buttons and replaces one
// notification by the next, neither of which Qt's tray icon asks of it. Windows has none apart
// from the notification area, whose balloons the tray icon shows.
//
// Nothing here waits: the server is asked when the object is made and again whenever another
// program takes its name, and the answers come through the message loop.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    // A server has answered and takes notices; until then, and after it failed to take one, the
    // tray icon shows them.
    virtual bool Ready() const = 0;
    // The server shows actions (buttons, a click on the notice); without it nothing is chosen.
    virtual bool OffersActions() const = 0;
    // Shows the notice in place of the one shown before, as the Windows notification area does.
    virtual void Show(const DesktopNotice& notice) = 0;

    // The user chose the action `key` of the notice with `tag`.
    std::function<void(std::uint64_t tag, const std::string& key)> OnAction;
    // The server did not take the notice, which the program then shows in its own way.
    std::function<void(const DesktopNotice& notice)> OnNotShown;
};

// The session's notification server; none where the platform has no such thing.
std::unique_ptr<DesktopNotifications> CreateDesktopNotifications();

} // namespace platform
