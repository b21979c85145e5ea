/*
 * Starts programs with posix_spawn and follows them until they end. ChildProcess keeps a
 * long-running one: polling Running() collects its exit status, and WaitForExit and Stop are built
 * on that poll. RunTool instead blocks, reads a tool's stdout through a pipe and then waits for
 * it. Both build the environment with MergedEnvironment and start through Spawn, so each child
 * leads its own process group.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

// The pointers lead into the strings' own buffers, so the vector must outlive them and stay
// unchanged. The closing null ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

pid_t Spawn(std::vector<std::string> arguments, std::vector<std::string> environment, SpawnActions& actions) {
    auto argv = Pointers(arguments);
    auto envp = Pointers(environment);
    pid_t pid = -1;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own, so that a stop reaches what the program starts itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's pid; Stop relies on this when it signals
    // -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    // posix_spawnp returns the error number as its result, so the message is made from that and
    // not from errno.
    const int error = posix_spawnp(&pid, argv[0], &actions.actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    return pid;
}

} // namespace

ChildProcess::ChildProcess(const Options& options) {
    SpawnActions actions;
    const std::string output = options.output.empty() ? "/dev/null" : options.output.string();
    posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions.actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added: stdout must already be the output file here,
    // or stderr would go to the test's own stdout.
    posix_spawn_file_actions_adddup2(&actions.actions, STDOUT_FILENO, STDERR_FILENO);
    started_ = std::chrono::steady_clock::now();
    pid_ =
        Spawn(options.arguments, MergedEnvironment(options.environment, options.unsetEnvironment), actions);
}

ChildProcess::~ChildProcess() {
    Stop();
}

// A successful waitpid reaps the child and can't be repeated, so the status is kept in status_ and
// later calls answer from it. An end by signal is stored as 128 plus its number: SIGTERM (15)
// gives 143.
bool ChildProcess::Running() {
    if (status_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds within) {
    WaitUntil([this] { return !Running(); }, within, std::chrono::milliseconds(20));
    return status_;
}

// The negative pid addresses the whole process group. Nothing is sent once the child has been
// reaped, because the system may give its pid to another process. Each signal gets up to five
// seconds, so a stubborn program can hold this call, and the destructor, for about ten.
void ChildProcess::Stop() {
    if (!Running())
        return;
    kill(-pid_, SIGTERM);
    if (!WaitForExit(std::chrono::seconds(5))) {
        kill(-pid_, SIGKILL);
        WaitForExit(std::chrono::seconds(5));
    }
}

ToolResult RunTool(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment) {
    int pipe[2];
    // Close-on-exec keeps both pipe ends out of the tool; the copy that dup2 makes as its stdout
    // stays open.
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    SpawnActions actions;
    posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions.actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    try {
        pid = Spawn(arguments, MergedEnvironment(environment, {}), actions);
    } catch (const std::runtime_error&) {
        close(pipe[0]);
        close(pipe[1]);
        return {};
    }
    // The read below reports the end only when no write end is open, so the parent's own must be
    // closed first.
    close(pipe[1]);
    ToolResult result;
    char buffer[65536];
    // The output is drained before waitpid: a tool that fills the pipe blocks until someone reads,
    // and waiting for its exit first would never finish.
    for (ssize_t got; (got = read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
