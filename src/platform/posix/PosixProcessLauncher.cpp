#include "platform/ProcessLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace platform {

namespace {

// Runs the program as a grandchild in a session of its own, so that it outlives this
// process and never lingers as its zombie. Whether exec succeeded comes back through a
// close-on-exec pipe: it closes empty on success and carries errno on failure.
class PosixProcessLauncher final : public ProcessLauncher {
public:
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment) override {
        if (program.empty())
            return false;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // Made before the fork: the child may only make async-signal-safe calls.
        const std::vector<std::string> added = Assignments(environment);
        const std::vector<char*> envp = EnvironmentWith(added);

        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return false;
        const pid_t child = fork();
        if (child < 0) {
            close(report[0]);
            close(report[1]);
            return false;
        }
        if (child == 0)
            RunGrandchild(argv.data(), envp.data(), report[1]);

        close(report[1]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int execError = 0;
        ssize_t got;
        while ((got = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
        }
        close(report[0]);
        return got == 0;
    }

private:
    static std::vector<std::string> Assignments(const Environment& environment) {
        std::vector<std::string> assignments;
        for (const auto& [name, value] : environment)
            assignments.push_back(name + "=" + value);
        return assignments;
    }

    // This process's environment, with the added variables in place of any of the same name.
    static std::vector<char*> EnvironmentWith(const std::vector<std::string>& added) {
        const auto isReplaced = [&added](std::string_view entry) {
            for (const std::string& assignment : added) {
                const std::string_view name(assignment.data(), assignment.find('=') + 1);
                if (entry.starts_with(name))
                    return true;
            }
            return false;
        };
        std::vector<char*> envp;
        for (char** entry = environ; entry && *entry; ++entry)
            if (!isReplaced(*entry))
                envp.push_back(*entry);
        for (const std::string& assignment : added)
            envp.push_back(const_cast<char*>(assignment.c_str()));
        envp.push_back(nullptr);
        return envp;
    }

    // Only async-signal-safe calls from here on: the parent may have other threads.
    [[noreturn]] static void RunGrandchild(char* const argv[], char* const envp[], int report) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int error = errno;
                [[maybe_unused]] auto ignored = write(report, &error, sizeof error);
            }
            _exit(0);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
#ifdef CLOSE_RANGE_CLOEXEC
        // The started program must not inherit this process's sockets and files.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
        execve(argv[0], argv, envp);
        const int error = errno;
        [[maybe_unused]] auto ignored = write(report, &error, sizeof error);
        _exit(127);
    }
};

} // namespace

std::unique_ptr<ProcessLauncher> CreateProcessLauncher() {
    return std::make_unique<PosixProcessLauncher>();
}

} // namespace platform
