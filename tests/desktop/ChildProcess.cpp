#include "ChildProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace desktop {

namespace {

// The removals come before the overrides, so a name given in both ends up set to the override's
// value. An entry is split at its first '=': "A=b=c" gives the name "A" and the value "b=c".
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& overrides,
                                           const std::vector<std::string>& unset) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& name : unset)
        merged.erase(name);
    for (const auto& [name, value] : overrides)
        merged[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged)
        entries.push_back(name + "=" + value);
    return entries;
}

} // namespace

ChildProcess::ChildProcess(const Options& options) {
    testsupport::ProcessStreams streams;
    streams.outputFile = options.output.empty() ? "/dev/null" : options.output.string();
    streams.inherited = options.inherited;
    started_ = std::chrono::steady_clock::now();
    process_ = std::make_unique<testsupport::TiedProcess>(
        options.arguments, MergedEnvironment(options.environment, options.unsetEnvironment), streams);
}

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Running() {
    return !process_->Status();
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds within) {
    return process_->WaitForExit(within);
}

void ChildProcess::Stop() {
    process_->Stop(std::chrono::seconds(5));
}

ToolResult RunTool(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment) {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    testsupport::ProcessStreams streams;
    streams.output = pipe[1];
    streams.errorsAlso = false;
    std::unique_ptr<testsupport::TiedProcess> tool;
    try {
        tool = std::make_unique<testsupport::TiedProcess>(arguments, MergedEnvironment(environment, {}),
                                                          streams);
    } catch (const std::runtime_error&) {
        close(pipe[0]);
        close(pipe[1]);
        return {};
    }
    close(pipe[1]);
    ToolResult result;
    char buffer[65536];
    for (ssize_t got; (got = read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe[0]);
    const std::optional<int> status = tool->WaitForExit(std::chrono::minutes(5));
    result.status = status && *status < 128 ? *status : -1;
    return result;
}

bool ToolExists(const std::string& name) {
    // The name is passed as the shell's $0 and not pasted into the command text, so blanks or
    // quotes in it are not parsed as shell code.
    return RunTool({"sh", "-c", "command -v \"$0\" >/dev/null", name}, {}).status == 0;
}

// The condition is tested before the clock, so it runs at least once even with a time of zero, and
// once more after the last sleep. That sleep isn't shortened, so the call can overrun by about one
// interval.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds within,
               std::chrono::milliseconds every) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(every);
    }
}

} // namespace desktop
