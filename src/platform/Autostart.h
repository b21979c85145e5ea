#pragma once

#include <string>

namespace platform {

// The autostart value holds the command that starts the program at log-on. Windows reads a
// Run value as a command line: an unquoted path with a blank would be looked up prefix by
// prefix ("C:\Users\Eva.exe" first), so there such a path is written in double quotes.
std::string AutostartCommand(const std::string& executablePath);

// Whether a stored autostart value starts the given executable; a quoted and an unquoted
// value name the same path.
inline bool AutostartNames(const std::string& value, const std::string& executablePath) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.compare(1, value.size() - 2, executablePath) == 0;
    return value == executablePath;
}

} // namespace platform
