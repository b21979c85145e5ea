#pragma once

#include <string>

namespace platform {

// The folder of the diagnostics log, readable by its user alone: %LOCALAPPDATA%\Taskvale-Zaza\logs
// on Windows, $XDG_STATE_HOME/taskvale-zaza (default ~/.local/state) on Linux. Empty when no
// such folder can be named.
std::string LogFolder();

// The operating system's name and version, for the diagnostics' summary.
std::string OperatingSystemName();

} // namespace platform
