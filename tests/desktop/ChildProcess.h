#pragma once

#include "support/TiedProcess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// A process that the tests start and own: it is stopped when the object goes, and with the test
// however the test ends.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> arguments;             // program first
        std::map<std::string, std::string> environment; // set on top of the test's own
        std::vector<std::string> unsetEnvironment;
        std::filesystem::path output; // stdout and stderr go here; empty: /dev/null
        std::vector<int> inherited;   // descriptors the program keeps, under their numbers
    };

    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return process_->Pid(); }
    bool Running();
    // The exit status once the process has ended within the time, or nothing.
    std::optional<int> WaitForExit(std::chrono::milliseconds within);
    // SIGTERM, and SIGKILL when that is not enough.
    void Stop();
    std::chrono::steady_clock::time_point Started() const { return started_; }

private:
    std::unique_ptr<testsupport::TiedProcess> process_;
    std::chrono::steady_clock::time_point started_;
};

struct ToolResult {
    int status = -1;    // exit status; -1 when the tool could not run
    std::string output; // stdout
};

// Runs a short-lived tool (xdotool, xwininfo, import) to its end.
ToolResult RunTool(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment);

bool ToolExists(const std::string& name);

// Asks again and again until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds within,
               std::chrono::milliseconds every = std::chrono::milliseconds(100));

} // namespace desktop
