#pragma once

#include <memory>
#include <string>

namespace platform {

// The entry that starts the program when the user logs on: the value "Harbolt" under the
// current user's Run key on Windows, the desktop entry "Harbolt.desktop" in the user's XDG
// autostart folder on Linux.
class Autostart {
public:
    virtual ~Autostart() = default;

    // Whether there is an entry at all, whatever it starts.
    virtual bool Exists() = 0;
    // Whether the entry starts exactly this executable.
    virtual bool Starts(const std::string& executablePath) = 0;
    // Makes the entry start this executable; throws StoreError naming the entry when that is
    // refused.
    virtual void Enable(const std::string& executablePath) = 0;
    // Removes the entry; false when there was none or it could not be removed.
    virtual bool Disable() = 0;
};

// The current user's autostart entry, as this platform keeps it.
std::unique_ptr<Autostart> CreateUserAutostart();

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
