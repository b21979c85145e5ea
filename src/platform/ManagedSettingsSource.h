#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One value that the IT department set, as the registry or the file holds it, before the
// program checks it against what the settings page allows.
struct ManagedValue {
    enum class Type { Integer, Text, Other };
    Type type = Type::Other;
    std::int64_t integer = 0;
    std::string text;
    // The type as its source names it ("REG_BINARY", "JSON array", ...), for the log.
    std::string typeName;
};
using ManagedValues = std::map<std::string, ManagedValue>;

// Where the IT department fixes or presets the settings, by the value names of the settings
// table (src/settings).
//
// Windows: policies under HKLM\Software\Policies\Brevant\Taskvale, then the same path under
// HKCU (the machine's value wins); presets under HKLM\Software\Brevant\Taskvale; the MSI's
// installation folder in its subkey "Installation"; the machine's autostart value "Harbolt"
// under HKLM\...\CurrentVersion\Run.
//
// Linux: a JSON object of values in Brevant/Taskvale.json (policies) and
// Brevant/Taskvale-presets.json (presets) in the system's configuration folders
// ($XDG_CONFIG_DIRS, default /etc/xdg; the first folder holding the file counts). A file that
// is missing is no setting; one that cannot be read or is no JSON object is said in Problems.
class ManagedSettingsSource {
public:
    virtual ~ManagedSettingsSource() = default;

    virtual ManagedValues Policies() = 0;
    virtual ManagedValues Presets() = 0;
    // Whether the executable is the one that a per-machine installation put there.
    virtual bool InstalledForMachine(const std::string& executablePath) = 0;
    // Whether the machine's autostart entry starts this executable.
    virtual bool MachineAutostartStarts(const std::string& executablePath) = 0;

    // What could not be read, one line each; taken once.
    std::vector<std::string> TakeProblems() { return std::exchange(problems_, {}); }

protected:
    void AddProblem(std::string problem) { problems_.push_back(std::move(problem)); }

private:
    std::vector<std::string> problems_;
};

std::unique_ptr<ManagedSettingsSource> OpenManagedSettings();

} // namespace platform
