#pragma once

#include "platform/ProcessLauncher.h"

#include <string>
#include <vector>

namespace platform {

// How the relocated copy of the program is started, so that it deletes the executable it
// replaces (option "i"). That executable's name carries the API key, so its path never goes
// on a command line: on Linux every user reads every command line, and on Windows companies
// record them (process-creation auditing, Sysmon, endpoint agents) into central logs. The
// path goes into the copy's environment, which only the same user can read and no such
// record keeps, and "-i" comes without a value. The copy takes the variable out of its
// environment at start.
struct CopyStart {
    std::vector<std::string> arguments;
    ProcessLauncher::Environment environment;
};
CopyStart RelocatedCopyStart(const std::string& replacedExecutable);

// The variable that carries the replaced executable's path outside the command line.
inline constexpr const char* kReplacedExecutableVariable = "TASKVALE_REPLACED_EXECUTABLE";

} // namespace platform
