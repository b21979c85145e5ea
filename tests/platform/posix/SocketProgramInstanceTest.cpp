#include "platform/InstanceHelperProcess.h"
#include "platform/ProgramInstance.h"
#include "platform/TestUserProfile.h"
#include "platform/posix/FileMode.h"
#include "platform/posix/InstanceFolder.h"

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

    fs::path Folder() const { return fs::path(getenv("XDG_RUNTIME_DIR")) / "taskvale-zaza"; }
    fs::path Socket() const { return Folder() / platform::posix::kInstanceSocketFile; }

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
    const sockaddr_un address = AddressOf(platform::posix::kInstanceSocketFile);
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
    ASSERT_TRUE(platform::AskRunningToShowSettings());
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

    ASSERT_TRUE(platform::AskRunningToShowSettings());
    EXPECT_TRUE(ProcessEventsUntil([this] { return shown == 1; }));
    EXPECT_EQ(ended, 0);
}

TEST(InstanceFolder, PrivateFolderIsMadeAndUnsafeOnesAreRefused) {
    const TestUserProfile profile;
    const bool root = getuid() == 0;
    struct Case {
        const char* name;
        // Prepares the runtime folder and the fallback folder; the runtime folder given.
        std::function<const char*(const fs::path& runtime, const fs::path& fallback)> prepare;
        enum { Runtime, Fallback, Refused } outcome;
    };
    const auto privateRuntime = [](const fs::path& runtime, const fs::path&) {
        mkdir(runtime.c_str(), 0700);
        return runtime.c_str();
    };
    const auto runtimeOthersMayEnter = [](const fs::path& runtime, const fs::path&) {
        mkdir(runtime.c_str(), 0700);
        chmod(runtime.c_str(), 0755);
        return runtime.c_str();
    };
    const auto unset = [](const fs::path&, const fs::path&) -> const char* { return nullptr; };
    const auto relative = [](const fs::path&, const fs::path&) { return "run"; };
    const auto then = [](auto first, auto second) {
        return [=](const fs::path& runtime, const fs::path& fallback) {
            second(fallback);
            return first(runtime, fallback);
        };
    };
    const auto symlinkToPrivateFolder = [](const fs::path& fallback) {
        const fs::path target = fallback.parent_path() / "elsewhere";
        mkdir(target.c_str(), 0700);
        ASSERT_EQ(symlink(target.c_str(), fallback.c_str()), 0);
    };
    const auto file = [](const fs::path& fallback) { WriteTestFile(fallback, "x"); };
    const auto othersMayEnter = [](const fs::path& fallback) {
        mkdir(fallback.c_str(), 0700);
        chmod(fallback.c_str(), 0711);
    };
    const auto anotherUsers = [](const fs::path& fallback) {
        mkdir(fallback.c_str(), 0700);
        ASSERT_EQ(chown(fallback.c_str(), NobodyUid(), static_cast<gid_t>(-1)), 0);
    };
    const std::vector<Case> cases = {
        {"private runtime folder", privateRuntime, Case::Runtime},
        {"no runtime folder", unset, Case::Fallback},
        {"relative runtime folder", relative, Case::Fallback},
        {"runtime folder others may enter", runtimeOthersMayEnter, Case::Fallback},
        {"fallback is a symbolic link", then(unset, symlinkToPrivateFolder), Case::Refused},
        {"fallback is a file", then(unset, file), Case::Refused},
        {"others may enter the fallback", then(unset, othersMayEnter), Case::Refused},
        {"fallback of another user", then(unset, anotherUsers), Case::Refused},
    };
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && std::string(c.name) == "fallback of another user")
            continue; // only root can give a folder to another user
        const fs::path base = profile.Folder() / std::to_string(tried++);
        fs::create_directories(base);
        const fs::path runtime = base / "run";
        const fs::path fallback = base / ("taskvale-zaza-" + std::to_string(getuid()));

        const platform::posix::InstanceFolderChoice choice =
            platform::posix::ChooseInstanceFolder(c.prepare(runtime, fallback), base, true);

        switch (c.outcome) {
        case Case::Runtime:
            EXPECT_EQ(choice.folder, runtime / "taskvale-zaza");
            break;
        case Case::Fallback:
            EXPECT_EQ(choice.folder, fallback);
            break;
        case Case::Refused:
            EXPECT_TRUE(choice.folder.empty());
            EXPECT_NE(choice.failure.find(fallback.string()), std::string::npos) << choice.failure;
            break;
        }
        if (!choice.folder.empty()) {
            EXPECT_EQ(ModeOf(choice.folder), 0700u);
        }
    }
}

} // namespace
