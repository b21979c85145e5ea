#include "platform/InstanceHelperProcess.h"
#include "platform/ProgramInstance.h"
#include "platform/TestUserProfile.h"
#include "platform/posix/FileMode.h"
#include "platform/posix/InstanceFolder.h"
#include "platform/posix/InstanceSocket.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ProgramInstance;

uid_t NobodyUid() {
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

sockaddr_un AddressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// The tray program's side, in this process, holding the lock and listening.
class SocketProgramInstance : public testing::Test {
protected:
    void SetUp() override {
        instance->OnShowSettings = [this] { ++shown; };
        instance->OnEndRequested = [this] { ++ended; };
        ASSERT_EQ(instance->TakeLock(0ms), ProgramInstance::Lock::Taken) << instance->Failure();
        ASSERT_TRUE(instance->ListenForRequests(ProgramInstance::Role::TrayProgram)) << instance->Failure();
    }

    fs::path Folder() const { return fs::path(getenv("HOME")) / ".local" / "state" / "taskvale-zaza"; }
    fs::path Socket() const { return Folder() / platform::posix::InstanceSocketName(); }

    // A second start of the program, run to its end while this one's message loop runs.
    static InstanceHelperProcess& SecondStart(InstanceHelperProcess& second) {
        EXPECT_TRUE(ProcessEventsUntil([&] { return !second.Running(); }));
        return second;
    }

    TestUserProfile profile;
    std::unique_ptr<ProgramInstance> instance = platform::CreateProgramInstance();
    int shown = 0;
    int ended = 0;
};

TEST_F(SocketProgramInstance, PeerOfAnotherUserIsIgnored) {
    if (getuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root; this runs as uid " << getuid();
    // Opens the way to the socket, as a careless change of modes would, so that only the
    // check of the peer's user stands between another user and the program.
    ASSERT_EQ(chmod(Folder().c_str(), 0711), 0);
    ASSERT_EQ(chmod(Socket().c_str(), 0666), 0);
    const uid_t nobody = NobodyUid();
    const sockaddr_un address = AddressOf(platform::posix::InstanceSocketName());
    const std::string folder = Folder().string();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls in the child of a process that may have threads.
        if (chdir(folder.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(nobody) != 0 ||
            setuid(nobody) != 0)
            _exit(10);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            _exit(11);
        // The program may have closed the connection already.
        [[maybe_unused]] const ssize_t sent = send(fd, "end\n", 4, MSG_NOSIGNAL);
        char byte;
        while (read(fd, &byte, 1) > 0) {
        }
        _exit(0);
    }
    int status = -1;
    EXPECT_TRUE(ProcessEventsUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(chmod(Folder().c_str(), 0700), 0);

    // The other user's request was dealt with first, so it would have been reported first.
    ASSERT_EQ(RunInstanceHelperAnswered({"send", "show-settings"}), 0);
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 1; }));
    EXPECT_EQ(ended, 0);
}

TEST_F(SocketProgramInstance, MisbehavingPeersAreDroppedAndTheChannelGoesOn) {
    const std::string sends[] = {"", std::string(200, 'x'), "quit\n", "end", std::string(70, ' ') + "end\n"};
    std::vector<int> peers;
    for (const std::string& bytes : sends) {
        const sockaddr_un address = AddressOf(Socket());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        peers.push_back(fd);
    }
    // Each is closed by the program: the silent one and the one without a newline once
    // their time is up.
    const auto closedByProgram = [](int fd) {
        char byte;
        const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno == ECONNRESET);
    };
    EXPECT_TRUE(ProcessEventsUntil([&] { return std::all_of(peers.begin(), peers.end(), closedByProgram); }));
    for (const int fd : peers)
        close(fd);

    ASSERT_EQ(RunInstanceHelperAnswered({"send", "show-settings"}), 0);
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 1; }));
    EXPECT_EQ(ended, 0);
}

// Every start with one home folder finds the one lock, whatever it is told of runtime folders.
TEST_F(SocketProgramInstance, StartsWithAndWithoutARuntimeFolderFindTheSameProgram) {
    const std::string runtime = getenv("XDG_RUNTIME_DIR");
    const fs::path otherRuntime = profile.Folder() / "other-run";
    ASSERT_EQ(mkdir(otherRuntime.c_str(), 0700), 0);
    const std::vector<std::function<void()>> environments = {
        [] { unsetenv("XDG_RUNTIME_DIR"); },
        [&] { setenv("XDG_RUNTIME_DIR", otherRuntime.c_str(), 1); },
    };
    for (const auto& environment : environments) {
        environment();
        InstanceHelperProcess second({"start"});
        EXPECT_EQ(SecondStart(second).AwaitExit(), 0);
        EXPECT_TRUE(second.Saw("handed-over"));
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 2; }));
}

// A profile with a state folder of its own, as the demo sets one, has a lock of its own; one
// whose state folder is the home's finds the program of the home.
TEST_F(SocketProgramInstance, AStateFolderOfItsOwnHasALockOfItsOwn) {
    const fs::path own = profile.Folder() / "demo-state";
    setenv("XDG_STATE_HOME", own.c_str(), 1);
    {
        InstanceHelperProcess demo({"start"});
        EXPECT_TRUE(demo.AwaitLine("listening"));
        EXPECT_TRUE(demo.Saw("taken"));
        EXPECT_TRUE(fs::exists(own / "taskvale-zaza" / platform::posix::InstanceLockName()));
        EXPECT_EQ(RunInstanceHelper({"send", "end"}), 0);
        EXPECT_EQ(demo.AwaitExit(), 0);
    }
    EXPECT_EQ(shown + ended, 0) << "the program of the home heard nothing";
    setenv("XDG_STATE_HOME", (fs::path(getenv("HOME")) / ".local" / "state").c_str(), 1);
    InstanceHelperProcess second({"start"});
    EXPECT_EQ(SecondStart(second).AwaitExit(), 0);
    EXPECT_TRUE(second.Saw("handed-over"));
    unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 1; }));
}

// Connections that send nothing hold the program's places for a while; a second start waits
// for its turn and hands over only once the program took the request.
TEST_F(SocketProgramInstance, SecondStartGetsThroughAFloodAndTheProgramShowsItsPage) {
    std::vector<int> flood;
    for (int i = 0; i < 3 * platform::posix::InstanceSocket::kMaxPeers; ++i) {
        const sockaddr_un address = AddressOf(Socket());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        flood.push_back(fd);
    }
    InstanceHelperProcess second({"start"});
    EXPECT_EQ(SecondStart(second).AwaitExit(), 0);
    EXPECT_TRUE(second.Saw("handed-over"));
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 1; }));
    for (const int fd : flood)
        close(fd);
}

// A file in the socket's place: the running program cannot be reached, and the second start
// says so instead of ending unseen.
TEST_F(SocketProgramInstance, SecondStartSaysSoWhenTheProgramCannotBeReached) {
    WriteTestFile(Folder() / "in-the-way", "x");
    ASSERT_EQ(rename((Folder() / "in-the-way").c_str(), Socket().c_str()), 0);
    InstanceHelperProcess second({"start"});
    EXPECT_EQ(SecondStart(second).AwaitExit(), 3);
    EXPECT_TRUE(second.Saw("not-answered"));
    EXPECT_EQ(shown, 0);
}

// A home folder too deep for a socket's path: the channel goes to a folder of its own, and a
// second start finds it through the lock.
TEST(SocketProgramInstanceDeepHome, SecondStartFindsTheChannelElsewhere) {
    const TestUserProfile profile;
    const fs::path home = profile.Folder() / std::string(60, 'h') / std::string(60, 'o');
    fs::create_directories(home);
    SetTestEnvironmentVariable("HOME", home.string());
    auto instance = platform::CreateProgramInstance();
    int shown = 0;
    instance->OnShowSettings = [&] { ++shown; };
    ASSERT_EQ(instance->TakeLock(0ms), ProgramInstance::Lock::Taken) << instance->Failure();
    ASSERT_TRUE(instance->ListenForRequests(ProgramInstance::Role::TrayProgram)) << instance->Failure();

    InstanceHelperProcess second({"start"});
    EXPECT_TRUE(ProcessEventsUntil([&] { return !second.Running(); }));
    EXPECT_EQ(second.AwaitExit(), 0);
    EXPECT_TRUE(second.Saw("handed-over"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return shown == 1; }));
    instance.reset();
    EXPECT_FALSE(platform::AskRunningToShowSettings()) << "the channel went with the program";
}

TEST(InstanceFolder, PrivateFolderInTheHomeIsMadeAndUnsafeOnesAreRefused) {
    const TestUserProfile profile;
    const bool root = getuid() == 0;
    const fs::path state = fs::path(".local") / "state" / "taskvale-zaza";
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> prepare;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"a fresh home", [](const fs::path&) {}, true},
        {"made before",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             chmod(folder.c_str(), 0700);
         },
         true},
        {"a symbolic link",
         [](const fs::path& folder) {
             const fs::path target = folder.parent_path() / "elsewhere";
             fs::create_directories(target);
             chmod(target.c_str(), 0700);
             ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
         },
         false},
        {"a file", [](const fs::path& folder) { WriteTestFile(folder, "x"); }, false},
        {"others may enter",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             chmod(folder.c_str(), 0711);
         },
         false},
        {"another user's",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             chmod(folder.c_str(), 0700);
             ASSERT_EQ(chown(folder.c_str(), NobodyUid(), static_cast<gid_t>(-1)), 0);
         },
         false},
    };
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && std::string(c.name) == "another user's")
            continue; // only root can give a folder to another user
        const fs::path home = profile.Folder() / ("home-" + std::to_string(tried++));
        fs::create_directories(home / state.parent_path());
        c.prepare(home / state);

        const platform::posix::InstanceFolderChoice choice =
            platform::posix::ChooseInstanceFolder(home / ".local" / "state", true);

        if (c.taken) {
            EXPECT_EQ(choice.folder, home / state);
            EXPECT_EQ(ModeOf(choice.folder), 0700u);
        } else {
            EXPECT_TRUE(choice.folder.empty());
            EXPECT_NE(choice.failure.find((home / state).string()), std::string::npos) << choice.failure;
        }
    }
    EXPECT_TRUE(platform::posix::ChooseInstanceFolder("relative/state", true).folder.empty());
}

} // namespace
