// The program holds the API key in its memory and, when its executable is named with the key,
// in its arguments. Other local users must not find the key in its command line, and neither a
// crash nor another process of the same user may take the memory out.
#include "support/TempFolder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kKey = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";

// Root may read every process's memory, so under root the program and its reader run as
// "nobody"; otherwise both as the user running the test. After fork: system calls only.
uid_t UserOfTheProgram() {
    if (getuid() != 0)
        return getuid();
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

bool BecomeUser(uid_t user) {
    if (getuid() == user)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

bool WaitUntil(const std::function<bool()>& condition) {
    // Only a program that never gets there takes this long.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The program, started as a user's session starts it, in a home of its own, from `workFolder`
// and with core files allowed (ulimit -c unlimited). Killed at the end of the test.
class ProgramProcess {
public:
    ProgramProcess(const fs::path& executable, const fs::path& home, const fs::path& workFolder,
                   std::optional<uid_t> user = std::nullopt) {
        std::vector<std::string> variables = {"HOME=" + home.string(),
                                              "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                              "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
                                              "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                                              "QT_QPA_PLATFORM=offscreen",
                                              "TASKVALE_SERVICE_URL=https://127.0.0.1:9"};
        for (char** variable = environ; *variable; ++variable) {
            const std::string text = *variable;
            const std::string name = text.substr(0, text.find('='));
            if (name != "HOME" && name.rfind("XDG_", 0) != 0 && name != "QT_QPA_PLATFORM" &&
                name != "TASKVALE_SERVICE_URL")
                variables.push_back(text);
        }
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        fs::create_directories(workFolder);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const std::string program = executable.string();
        const std::string folder = workFolder.string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            if (setrlimit(RLIMIT_CORE, &unlimited) != 0 || (user && !BecomeUser(*user)) ||
                chdir(folder.c_str()) != 0)
                _exit(120);
            execve(argv[0], argv, envp.data());
            _exit(121);
        }
    }
    ~ProgramProcess() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t Pid() const { return pid_; }
    fs::path Proc(const std::string& entry) const { return fs::path("/proc") / std::to_string(pid_) / entry; }

    // Crashes it as a failed check (abort) does, which no sanitizer of the test build takes
    // over; its wait status.
    int Crash() {
        kill(pid_, SIGABRT);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Whether another process of the program's user can open `file` of /proc for reading, as a
// debugger or a memory dumper would.
bool ReadableByAnotherProcessOf(uid_t user, const fs::path& file) {
    const std::string path = file.string();
    const pid_t child = fork();
    if (child == 0) {
        if (!BecomeUser(user))
            _exit(2);
        _exit(open(path.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become uid " << user;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FirstLine(const fs::path& file) {
    std::string line;
    std::ifstream in(file);
    std::getline(in, line);
    return line;
}

TEST(KeyInMemoryProcess, KeyNamedProgramShowsOtherUsersNoKeyInItsCommandLine) {
    TempFolder folder;
    const fs::path named = folder / "Programme" / ("Taskvale-Setup" + kKey);
    fs::create_directories(named.parent_path());
    fs::copy_file(TASKVALE_EXECUTABLE, named);
    ProgramProcess program(named, folder / "home", folder / "work");

    const std::string hidden =
        named.parent_path().string() + "/Taskvale-Setup" + std::string(kKey.size(), '*');
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(program.Proc("cmdline")) == hidden + std::string(1, '\0'); }))
        << ReadFile(program.Proc("cmdline"));
    EXPECT_EQ(FirstLine(program.Proc("comm")), "Taskvale-Setup*");
    for (const auto& thread : fs::directory_iterator(program.Proc("task")))
        EXPECT_EQ(FirstLine(thread.path() / "comm").find("Setup" + kKey.substr(0, 1)), std::string::npos);
}

TEST(KeyInMemoryProcess, CrashWritesNoCoreAndNoOtherProcessOfTheUserReadsTheMemory) {
    std::cout << "core_pattern: " << FirstLine("/proc/sys/kernel/core_pattern") << "\n";
    TempFolder folder;
    const uid_t user = UserOfTheProgram();
    const fs::path executable = folder / "taskvale-zaza";
    fs::copy_file(TASKVALE_EXECUTABLE, executable);
    fs::create_directories(folder / "home" / "runtime");
    fs::create_directories(folder / "work");
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0);
    ASSERT_EQ(chown(folder.Path().c_str(), user, user), 0);
    ProgramProcess program(executable, folder / "home", folder / "work", user);
    // A first start leaves its settings behind, long after the program made itself private.
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(folder / "home" / ".config" / "Brevant" / "Taskvale.json"); }));

    EXPECT_FALSE(ReadableByAnotherProcessOf(user, program.Proc("mem")));
    EXPECT_FALSE(ReadableByAnotherProcessOf(user, program.Proc("environ")));

    const int status = program.Crash();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(WCOREDUMP(status)) << "the system took a core dump";
    for (const auto& entry : fs::directory_iterator(folder / "work"))
        ADD_FAILURE() << "left in the working folder: " << entry.path().filename();
}

} // namespace
