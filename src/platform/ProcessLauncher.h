#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Starts another program and does not wait for it. Windows: ShellExecuteW with each
// argument in double quotes; Linux: the program itself, detached, never a shell.
class ProcessLauncher {
public:
    // Variables for the started program alone, on top of this process's environment.
    using Environment = std::vector<std::pair<std::string, std::string>>;

    virtual ~ProcessLauncher() = default;
    virtual bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                               const Environment& environment) = 0;
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
        return StartDetached(program, arguments, {});
    }
};

std::unique_ptr<ProcessLauncher> CreateProcessLauncher();

} // namespace platform
