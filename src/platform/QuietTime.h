#pragma once

#include <functional>
#include <memory>

namespace platform {

// Whether the desktop asks programs not to interrupt the user now: a presentation, a program
// in full screen, "Do not disturb". Asked before each balloon; answers at once, never waits.
class QuietTime {
public:
    virtual ~QuietTime() = default;

    virtual bool UserIsBusy() = 0;
    // Runs when the answer may have changed, where the desktop says so; where it does not
    // (Windows), the caller asks again from time to time.
    std::function<void()> OnChange;
};

// Windows: SHQueryUserNotificationState. Linux: the notification server's `Inhibited`
// property on the session bus (KDE Plasma), and GNOME's `show-banners`.
std::unique_ptr<QuietTime> CreateDesktopQuietTime();

} // namespace platform
