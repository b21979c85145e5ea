#pragma once

#include "platform/ProcessLauncher.h"

#include <string>
#include <vector>

namespace platform {

// How the relocated copy of the program is started, so that it deletes the executable it
// replaces (option "i"). That executable's name carries the API key, so the path travels
// where no other user can read it: on Linux every user reads every command line, so the
// path goes into the copy's environment (readable by the same user alone) and "-i" comes
// without a value; on Windows the command line is the user's own, and the path follows
// "-i".
struct CopyStart {
    std::vector<std::string> arguments;
    ProcessLauncher::Environment environment;
};
CopyStart RelocatedCopyStart(const std::string& replacedExecutable);

// The variable that carries the replaced executable's path outside the command line.
inline constexpr const char* kReplacedExecutableVariable = "TASKVALE_REPLACED_EXECUTABLE";

} // namespace platform
