#include "platform/LogFolder.h"

#include "platform/posix/PosixFiles.h"

#include <sys/utsname.h>

namespace platform {

std::string LogFolder() {
    const std::filesystem::path state = posix::StateHome();
    return state.empty() ? std::string() : (state / "taskvale-zaza").string();
}

std::string OperatingSystemName() {
    utsname name{};
    if (uname(&name) != 0)
        return "Linux";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

} // namespace platform
