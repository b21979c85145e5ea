#include "support/TiedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// What the keeper and the helper tell the test through the report pipe: the helper's id once it
// is forked, or why it could not be started.
struct Report {
    char kind; // 'P' the helper's id, 'E' an errno
    int value;
};

// The keeper's own end: after fork in a test with threads, only what is async-signal-safe.
volatile sig_atomic_t testEnded = 0;

void NoteTestEnded(int) {
    testEnded = 1;
}

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Tell(int pipe, char kind, int value) {
    const Report report{kind, value};
    (void)!write(pipe, &report, sizeof report);
}

bool PutOn(int target, int source) {
    return source == target || dup2(source, target) == target;
}

int OpenNull(int flags) {
    return open("/dev/null", flags | O_CLOEXEC);
}

// The streams on 0, 1 and 2; of the others only those in `open` (ascending) stay open.
bool SetUpDescriptors(const ProcessStreams& streams, const char* outputFile, const int* open,
                      std::size_t count) {
    const int input = streams.input >= 0 ? streams.input : OpenNull(O_RDONLY);
    int output = streams.output >= 0 ? streams.output : OpenNull(O_WRONLY);
    if (outputFile)
        output = ::open(outputFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int errors = streams.errorsAlso ? output : OpenNull(O_WRONLY);
    if (input < 0 || output < 0 || errors < 0 || !PutOn(0, input) || !PutOn(1, output) || !PutOn(2, errors))
        return false;
    unsigned from = 3;
    for (std::size_t i = 0; i < count; ++i) {
        const auto kept = static_cast<unsigned>(open[i]);
        if (kept > from)
            close_range(from, kept - 1, 0);
        from = std::max(from, kept + 1);
    }
    close_range(from, ~0U, 0);
    return true;
}

[[noreturn]] void RunHelper(int report, const ProcessStreams& streams, const char* path, char* const* argv,
                            char* const* envp) {
    signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
    for (const int descriptor : streams.inherited)
        fcntl(descriptor, F_SETFD, 0);
    execve(path, argv, envp);
    Tell(report, 'E', errno);
    _exit(127);
}

// Waits for the helper; once the test has ended, stops its process group as Stop does. It looks
// every 50 ms rather than waiting in waitpid, which a SIGTERM just before it would not wake.
[[noreturn]] void Keep(pid_t helper) {
    bool stopping = false;
    for (int ticks = 0;; ++ticks) {
        int status = 0;
        if (waitpid(helper, &status, WNOHANG) == helper)
            _exit(ExitCodeOf(status));
        if (testEnded && !stopping) {
            stopping = true;
            ticks = 0;
            kill(-helper, SIGTERM);
        }
        if (stopping && ticks == 200) // 10 s
            kill(-helper, SIGKILL);
        const timespec pause{0, 50'000'000};
        nanosleep(&pause, nullptr);
    }
}

// What the keeper is given, made before fork.
struct Launch {
    pid_t test;
    const ProcessStreams& streams;
    const char* outputFile;
    int report;
    const std::vector<int>& open; // the report pipe and the inherited descriptors, ascending
    const char* path;
    char* const* argv;
    char* const* envp;
};

[[noreturn]] void RunKeeper(const Launch& launch) {
    struct sigaction ending {};
    ending.sa_handler = NoteTestEnded;
    sigaction(SIGTERM, &ending, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The test may have ended before the line above.
    if (getppid() != launch.test)
        _exit(127);
    if (!SetUpDescriptors(launch.streams, launch.outputFile, launch.open.data(), launch.open.size())) {
        Tell(launch.report, 'E', errno);
        _exit(127);
    }
    const pid_t helper = fork();
    if (helper == 0)
        RunHelper(launch.report, launch.streams, launch.path, launch.argv, launch.envp);
    if (helper < 0) {
        Tell(launch.report, 'E', errno);
        _exit(127);
    }
    setpgid(helper, helper);
    Tell(launch.report, 'P', helper);
    // The keeper holds nothing of the helper's, so that a pipe ends with the helper.
    const int null = OpenNull(O_RDWR);
    for (int stream = 0; stream <= 2; ++stream)
        dup2(null, stream);
    for (const int descriptor : launch.open)
        close(descriptor);
    Keep(helper);
}

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

TiedProcess::TiedProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const ProcessStreams& streams) {
    if (arguments.empty())
        throw std::invalid_argument("TiedProcess: no program");
    // Everything the children use is made before fork.
    const std::string path = FindProgram(arguments[0]);
    std::vector<std::string> argumentCopy = arguments, environmentCopy = environment;
    const std::vector<char*> argv = Pointers(argumentCopy), envp = Pointers(environmentCopy);
    const char* outputFile = streams.outputFile.empty() ? nullptr : streams.outputFile.c_str();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("TiedProcess: no pipe: ") + std::strerror(errno));
    std::vector<int> keptOpen = streams.inherited;
    keptOpen.push_back(report[1]);
    std::sort(keptOpen.begin(), keptOpen.end());
    const Launch launch{getpid(), streams,      outputFile,  report[1],
                        keptOpen, path.c_str(), argv.data(), envp.data()};
    keeper_ = fork();
    if (keeper_ == 0)
        RunKeeper(launch);
    close(report[1]);
    int failure = 0;
    if (keeper_ < 0)
        failure = errno;
    Report got{};
    while (keeper_ > 0) {
        const ssize_t gotBytes = read(report[0], &got, sizeof got);
        if (gotBytes < 0 && errno == EINTR)
            continue;
        if (gotBytes != sizeof got)
            break;
        if (got.kind == 'P')
            pid_ = got.value;
        else
            failure = got.value;
    }
    close(report[0]);
    if (failure != 0 || pid_ <= 0) {
        if (keeper_ > 0)
            waitpid(keeper_, nullptr, 0);
        keeper_ = -1;
        throw std::runtime_error("cannot start " + arguments[0] + ": " +
                                 std::strerror(failure ? failure : ECHILD));
    }
}

TiedProcess::~TiedProcess() {
    Stop();
}

std::optional<int> TiedProcess::Status() {
    if (!status_ && keeper_ > 0) {
        int status = 0;
        if (waitpid(keeper_, &status, WNOHANG) == keeper_)
            status_ = ExitCodeOf(status);
    }
    return status_;
}

std::optional<int> TiedProcess::WaitForExit(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!Status() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return status_;
}

void TiedProcess::Stop(std::chrono::milliseconds grace) {
    if (keeper_ <= 0 || Status())
        return;
    kill(-pid_, SIGTERM);
    if (WaitForExit(grace))
        return;
    kill(-pid_, SIGKILL);
    kill(keeper_, SIGKILL);
    int status = 0;
    waitpid(keeper_, &status, 0);
    status_ = ExitCodeOf(status);
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

} // namespace testsupport
