#pragma once

#include "platform/QuietTime.h"

#include <windows.h>

#include <shellapi.h>

#include <optional>

namespace platform::win {

// What Windows says of the user's attention; none when it does not answer.
std::optional<QUERY_USER_NOTIFICATION_STATE> UserNotificationState();

// Busy (a program in full screen that is no game), a Direct3D program in full screen,
// presentation mode, and the quiet time after a user's first log-on hold balloons back.
bool HoldsBackBalloons(QUERY_USER_NOTIFICATION_STATE state);

// SHQueryUserNotificationState, asked each time: Windows says nothing when it changes.
class ShellQuietTime : public QuietTime {
public:
    bool UserIsBusy() override;
};

} // namespace platform::win
