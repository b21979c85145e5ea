#include "platform/Autostart.h"

namespace platform {

// The autostart entry's own Exec line quotes the path, so the value is the plain path.
std::string AutostartCommand(const std::string& executablePath) {
    return executablePath;
}

} // namespace platform
