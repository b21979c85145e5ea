#include "platform/ProgramInstance.h"

#include "platform/posix/InstanceFolder.h"
#include "platform/posix/InstanceSocket.h"
#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>

namespace platform {

namespace {

using namespace posix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRetry{50};
// How long a sender waits for the tray program to take its request: a program that has just
// taken its lock opens its socket within moments, and one whose message loop runs reads the
// request at once.
constexpr std::chrono::milliseconds kHandoverTime{10000};
// The lock file holds the channel's path, one line.
constexpr std::size_t kMaxRecordedPath = 4096;

bool FitsASocket(const fs::path& path) {
    return path.native().size() < sizeof(sockaddr_un::sun_path);
}

// A folder of this process's own for the channel when the lock's folder is too deep for a
// socket's path (or takes no sockets): made afresh in the runtime folder, when that is the user's
// private one, or else in /tmp, so that no one else can have made it.
fs::path MakeShortFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path base =
        runtime && *runtime == '/' && WhyUnsafe(runtime).empty() ? fs::path(runtime) : "/tmp";
    std::string pattern = (base / "taskvale-zaza-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// The lock is an flock on a file of the per-user folder: the kernel drops it with the last
// descriptor, so also when the process is killed. The socket is the channel; its path stands in
// the lock file, so a second start finds it wherever it had to go.
class FlockProgramInstance final : public ProgramInstance {
public:
    ~FlockProgramInstance() override {
        socket_.reset();
        if (!shortFolder_.empty())
            rmdir(shortFolder_.c_str());
        if (lockFd_ >= 0)
            close(lockFd_);
    }

    Lock TakeLock(std::chrono::milliseconds wait) override {
        if (lockFd_ >= 0)
            return Lock::Taken;
        const InstanceFolderChoice choice = InstanceFolder(true);
        if (choice.folder.empty())
            return Unavailable(choice.failure);
        const fs::path lockFile = choice.folder / InstanceLockName();
        FileDescriptor fd(open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.IsOpen())
            return Unavailable(FailureText(lockFile, errno));
        const auto deadline = Clock::now() + wait;
        while (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return Unavailable(FailureText(lockFile, errno));
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return Lock::HeldByAnother;
            std::this_thread::sleep_for(std::min<Clock::duration>(left, kRetry));
        }
        // Kept without a socket as well: the lock alone keeps a second tray program away, and
        // a second start then says that this one does not answer.
        lockFd_ = fd.Release();
        // What an earlier holder recorded is gone with it.
        [[maybe_unused]] const int emptied = ftruncate(lockFd_, 0);
        OpenSocket(choice.folder / InstanceSocketName(), lockFile);
        return Lock::Taken;
    }

protected:
    bool OpenChannel(Role role) override {
        if (role == Role::ImportRun)
            return true;
        if (!socket_ && Failure().empty())
            SetFailure("the lock of the tray program is not held");
        return socket_ != nullptr;
    }

private:
    void OpenSocket(const fs::path& preferred, const fs::path& lockFile) {
        const auto onRequest = [this](InstanceRequest request) {
            Received(request == InstanceRequest::ShowSettings ? Request::ShowSettings : Request::End);
        };
        std::string failure;
        if (FitsASocket(preferred))
            socket_ = InstanceSocket::Listen(preferred, onRequest, failure);
        else
            failure = preferred.string() + ": the path is too long for a local socket";
        fs::path path = preferred;
        if (!socket_ && !(shortFolder_ = MakeShortFolder()).empty()) {
            path = shortFolder_ / "instance.socket";
            socket_ = InstanceSocket::Listen(path, onRequest, failure);
        }
        if (!socket_) {
            SetFailure(failure);
            return;
        }
        const std::string line = path.string() + "\n";
        if (pwrite(lockFd_, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()))
            SetFailure(FailureText(lockFile, errno));
    }

    Lock Unavailable(std::string failure) {
        SetFailure(std::move(failure));
        return Lock::Unavailable;
    }

    int lockFd_ = -1;
    fs::path shortFolder_;
    std::unique_ptr<InstanceSocket> socket_;
};

// The channel's path while a tray program holds the lock: nothing when none holds it; empty
// while the holder has not written it yet.
std::optional<fs::path> ChannelOfTheHolder(const fs::path& lockFile) {
    const FileDescriptor fd(open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return std::nullopt;
    if (flock(fd.Get(), LOCK_SH | LOCK_NB) == 0)
        return std::nullopt; // no holder: released with the descriptor
    char text[kMaxRecordedPath];
    const ssize_t got = pread(fd.Get(), text, sizeof text, 0);
    const std::string recorded(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto end = recorded.find('\n');
    if (end == std::string::npos || recorded.front() != '/')
        return fs::path();
    return fs::path(recorded.substr(0, end));
}

bool Send(InstanceRequest request) {
    const InstanceFolderChoice choice = InstanceFolder(false);
    if (choice.folder.empty())
        return false;
    const fs::path lockFile = choice.folder / InstanceLockName();
    const auto deadline = Clock::now() + kHandoverTime;
    for (;;) {
        const std::optional<fs::path> channel = ChannelOfTheHolder(lockFile);
        if (!channel)
            return false;
        if (!channel->empty()) {
            switch (SendInstanceRequest(*channel, request, deadline)) {
            case Handover::Taken:
                return true;
            case Handover::NoAnswer:
                return false;
            case Handover::NotThere:
                break;
            }
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kRetry);
    }
}

} // namespace

std::unique_ptr<ProgramInstance> CreateProgramInstance() {
    return std::make_unique<FlockProgramInstance>();
}

bool AskRunningToShowSettings() {
    return Send(InstanceRequest::ShowSettings);
}

bool AskRunningToEnd() {
    return Send(InstanceRequest::End);
}

} // namespace platform
