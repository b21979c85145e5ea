#include "platform/ProgramInstance.h"

#include "platform/posix/InstanceFolder.h"
#include "platform/posix/InstanceSocket.h"
#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {

namespace {

using namespace posix;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kLockRetry{50};
// How long a sender gives a tray program that holds the lock to open its socket.
constexpr std::chrono::milliseconds kChannelStartTime{3000};

// The lock is an flock on a file of the per-user folder: the kernel drops it with the last
// descriptor, so also when the process is killed. The socket beside it is the channel.
class FlockProgramInstance final : public ProgramInstance {
public:
    ~FlockProgramInstance() override {
        socket_.reset();
        if (lockFd_ >= 0)
            close(lockFd_);
    }

    Lock TakeLock(std::chrono::milliseconds wait) override {
        if (lockFd_ >= 0)
            return Lock::Taken;
        const InstanceFolderChoice choice = InstanceFolder(true);
        if (choice.folder.empty())
            return Unavailable(choice.failure);
        const fs::path lockFile = choice.folder / kInstanceLockFile;
        FileDescriptor fd(open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.IsOpen())
            return Unavailable(FailureText(lockFile, errno));
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return Unavailable(FailureText(lockFile, errno));
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                return Lock::HeldByAnother;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kLockRetry));
        }
        std::string failure;
        socket_ = InstanceSocket::Listen(
            choice.folder / kInstanceSocketFile,
            [this](InstanceRequest request) {
                Received(request == InstanceRequest::ShowSettings ? Request::ShowSettings : Request::End);
            },
            failure);
        if (!socket_)
            SetFailure(failure);
        // Kept without a socket as well: the lock alone keeps a second tray program away.
        lockFd_ = fd.Release();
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
    Lock Unavailable(std::string failure) {
        SetFailure(std::move(failure));
        return Lock::Unavailable;
    }

    int lockFd_ = -1;
    std::unique_ptr<InstanceSocket> socket_;
};

bool Send(InstanceRequest request) {
    const InstanceFolderChoice choice = InstanceFolder(false);
    return !choice.folder.empty() &&
           SendInstanceRequest(choice.folder / kInstanceSocketFile, request, kChannelStartTime);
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
