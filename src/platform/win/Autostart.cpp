#include "platform/Autostart.h"

namespace platform {

std::string AutostartCommand(const std::string& executablePath) {
    if (executablePath.find_first_of(" \t") == std::string::npos)
        return executablePath;
    return '"' + executablePath + '"';
}

} // namespace platform
