#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Where a helper's standard streams go.
struct ProcessStreams {
    int input = -1;         // read as stdin; -1: /dev/null
    std::string outputFile; // stdout and stderr appended here (made 0600)
    int output = -1;        // stdout, when no file is named; -1: /dev/null
    bool errorsAlso = true; // stderr where stdout goes; false: /dev/null
    // Descriptors above 2 that the helper inherits under their numbers (Xvfb's -displayfd).
    std::vector<int> inherited;
};

// A helper process of a test (squid, a KDC, Xvfb, the program under test) that ends with the test
// however the test ends, killed included. It runs under a small keeper process that the system
// sends SIGTERM when the thread that started it ends (PR_SET_PDEATHSIG); the keeper then stops the
// helper's process group, which holds what the helper started itself. The keeper is needed
// because the system forgets a process's death signal when it changes its user, as squid does
// when started as root. Start helpers from the thread that runs the test.
class TiedProcess {
public:
    // Starts `arguments` (the program first: a path, or a name looked up in PATH) with the
    // environment given as "NAME=value" entries. Throws std::runtime_error when it cannot start.
    TiedProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                const ProcessStreams& streams);
    ~TiedProcess();
    TiedProcess(const TiedProcess&) = delete;
    TiedProcess& operator=(const TiedProcess&) = delete;

    // The helper's own id, which is also its process group's.
    pid_t Pid() const { return pid_; }
    // Once it has ended: its exit code, or 128 and the signal that ended it.
    std::optional<int> Status();
    std::optional<int> WaitForExit(std::chrono::milliseconds within);
    // SIGTERM to the helper's process group, and SIGKILL when it has not ended after `grace`.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

private:
    pid_t keeper_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// This process's environment, as TiedProcess takes it.
std::vector<std::string> CurrentEnvironment();

} // namespace testsupport
