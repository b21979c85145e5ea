#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Starts another program and does not wait for it. Windows: ShellExecuteW with each
// argument in double quotes; Linux: the program itself, detached, never a shell.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    virtual bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

std::unique_ptr<ProcessLauncher> CreateProcessLauncher();

} // namespace platform
