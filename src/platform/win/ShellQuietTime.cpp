#include "platform/win/ShellQuietTime.h"

namespace platform {

namespace win {

std::optional<QUERY_USER_NOTIFICATION_STATE> UserNotificationState() {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (FAILED(SHQueryUserNotificationState(&state)))
        return std::nullopt;
    return state;
}

bool HoldsBackBalloons(QUERY_USER_NOTIFICATION_STATE state) {
    switch (state) {
    case QUNS_BUSY:
    case QUNS_RUNNING_D3D_FULL_SCREEN:
    case QUNS_PRESENTATION_MODE:
    case QUNS_QUIET_TIME:
        return true;
    default:
        return false;
    }
}

bool ShellQuietTime::UserIsBusy() {
    const auto state = UserNotificationState();
    return state && HoldsBackBalloons(*state);
}

} // namespace win

std::unique_ptr<QuietTime> CreateDesktopQuietTime() {
    return std::make_unique<win::ShellQuietTime>();
}

} // namespace platform
