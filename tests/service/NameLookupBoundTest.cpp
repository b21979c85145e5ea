// A name server that never answers must not hold the program beyond the connect bound, for the
// service's name and the proxy's alike. Each case runs the request in a process of its own whose
// resolver asks name servers of the test's own (SilentNameServerClient.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond the connect bound the cases set, far below what the resolver's configuration
// would take: only a lookup that holds the request gets here.
constexpr std::chrono::seconds kHungRequest{60};

struct ChildRun {
    bool ended = false;
    int status = -1;
    std::string output;
};

// Runs `arguments` with `extra` added to the environment, its output collected, killed when it
// has not ended by the deadline.
ChildRun RunUntil(const std::vector<std::string>& arguments, const std::vector<std::string>& extra,
                  Clock::time_point deadline) {
    ChildRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables(extra);
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[512];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            run.ended = true;
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    if (!run.ended)
        kill(child, SIGKILL);
    waitpid(child, &run.status, 0);
    return run;
}

std::vector<std::string> InNamespaces(std::vector<std::string> command) {
    command.insert(command.begin(), {"unshare", "--user", "--map-root-user", "--net", "--mount"});
    return command;
}

TEST(NameLookupBound, ANameServerThatNeverAnswersFailsTheRequestWithinTheConnectBound) {
    const ChildRun probe = RunUntil(InNamespaces({"true"}), {}, Clock::now() + kHungRequest);
    if (!probe.ended || !WIFEXITED(probe.status) || WEXITSTATUS(probe.status) != 0)
        GTEST_SKIP() << "no user, network and mount namespaces of the test's own here (unshare)";

    struct Case {
        const char* name;
        std::vector<std::string> resolver; // name servers, then search domains
        std::vector<std::string> environment;
        std::string outcome;
    };
    const std::string serviceUnresolved =
        "failure ESocketError Host name resolution for \"harbolt.example\" failed.\n";
    const std::vector<Case> cases = {
        {"the service's name, one name server", {"1"}, {}, serviceUnresolved},
        {"the service's name, three name servers and two search domains",
         {"3", "corp.example", "branch.example"},
         {},
         serviceUnresolved},
        {"the proxy's name",
         {"1"},
         {"https_proxy=http://proxy.example:3128"},
         "failure EProxyError Host name resolution for proxy \"proxy.example\" (from https_proxy) failed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = {TASKVALE_SILENT_NAME_SERVER_CLIENT, "1500",
                                            "https://harbolt.example"};
        command.insert(command.end(), c.resolver.begin(), c.resolver.end());
        const ChildRun run = RunUntil(InNamespaces(command), c.environment, Clock::now() + kHungRequest);
        ASSERT_TRUE(run.ended) << "the lookup held the request";
        ASSERT_TRUE(WIFEXITED(run.status));
        ASSERT_EQ(WEXITSTATUS(run.status), 0) << "the silent name servers could not be set up";
        EXPECT_EQ(run.output, c.outcome);
    }
}

} // namespace
