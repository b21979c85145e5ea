#include "platform/posix/InstanceSocket.h"

#include "platform/posix/PosixFiles.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::posix {

namespace fs = std::filesystem;

namespace {

constexpr int kBacklog = 8;
constexpr int kAcceptsPerEvent = 16;
// After a failure to accept (out of descriptors) the notifier would fire on and on.
constexpr std::chrono::milliseconds kAcceptPause{1000};

bool AddressOf(const fs::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Tells the sender that its request was taken; one that gave up waiting is no concern here.
void Acknowledge(int fd) {
    [[maybe_unused]] const ssize_t sent = send(fd, kTakenLine.data(), kTakenLine.size(), MSG_NOSIGNAL);
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == getuid();
}

} // namespace

std::string_view RequestLine(InstanceRequest request) {
    return request == InstanceRequest::ShowSettings ? "show-settings\n" : "end\n";
}

// One connected peer: at most kMaxLine bytes up to the first newline, within kPeerTime
// from its connection; then it is closed, whatever it sent.
class InstanceSocket::Peer : public QObject {
public:
    Peer(int fd, InstanceSocket& owner)
        : QObject(&owner), owner_(owner), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] { Finish(); });
        deadline_.start(kPeerTime);
        ++owner_.peers_;
    }
    ~Peer() override {
        if (fd_ < 0)
            return;
        notifier_.setEnabled(false);
        close(fd_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

private:
    void Read() {
        char buffer[kMaxLine];
        const ssize_t got = recv(fd_, buffer, kMaxLine - line_.size(), 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got <= 0) {
            Finish();
            return;
        }
        line_.append(buffer, static_cast<std::size_t>(got));
        if (const std::size_t end = line_.find('\n'); end != std::string::npos) {
            const std::string line = line_.substr(0, end + 1);
            const int fd = fd_;
            fd_ = -1; // kept open until the request is taken and answered
            Finish();
            if (owner_.Answer(line))
                Acknowledge(fd);
            close(fd);
        } else if (line_.size() >= kMaxLine) {
            Finish();
        }
    }

    // Deleted later: this may run from the notifier's own signal.
    void Finish() {
        if (finished_)
            return;
        finished_ = true;
        notifier_.setEnabled(false);
        deadline_.stop();
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        --owner_.peers_;
        deleteLater();
    }

    InstanceSocket& owner_;
    int fd_;
    QSocketNotifier notifier_;
    QTimer deadline_;
    std::string line_;
    bool finished_ = false;
};

std::unique_ptr<InstanceSocket> InstanceSocket::Listen(const fs::path& path,
                                                       std::function<void(InstanceRequest)> onRequest,
                                                       std::string& failure) {
    sockaddr_un address;
    if (!AddressOf(path, address)) {
        failure = path.string() + ": the path is too long for a local socket";
        return nullptr;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failure = FailureText(path, errno);
        return nullptr;
    }
    // Left by a holder that crashed: no one listens there any more, and only the holder
    // of the lock gets here.
    if ((unlink(path.c_str()) != 0 && errno != ENOENT) ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, kBacklog) != 0) {
        failure = FailureText(path, errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceSocket>(new InstanceSocket(fd, path, std::move(onRequest)));
}

InstanceSocket::InstanceSocket(int fd, fs::path path, std::function<void(InstanceRequest)> onRequest)
    : fd_(fd), path_(std::move(path)), onRequest_(std::move(onRequest)),
      notifier_(fd, QSocketNotifier::Read, this) {
    struct stat bound {};
    if (lstat(path_.c_str(), &bound) == 0) {
        device_ = bound.st_dev;
        inode_ = bound.st_ino;
    }
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { AcceptPeers(); });
    resume_.setSingleShot(true);
    connect(&resume_, &QTimer::timeout, this, [this] { notifier_.setEnabled(true); });
}

InstanceSocket::~InstanceSocket() {
    notifier_.setEnabled(false);
    // Only the socket bound here: the next holder may have put its own there already.
    struct stat named {};
    if (inode_ != 0 && lstat(path_.c_str(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_)
        unlink(path_.c_str());
    close(fd_);
}

void InstanceSocket::AcceptPeers() {
    for (int accepted = 0; accepted < kAcceptsPerEvent; ++accepted) {
        const int peer = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                notifier_.setEnabled(false);
                resume_.start(kAcceptPause);
            }
            return;
        }
        if (!PeerIsThisUser(peer) || peers_ >= kMaxPeers) {
            close(peer);
            continue;
        }
        new Peer(peer, *this);
    }
}

bool InstanceSocket::Answer(std::string_view line) {
    for (const InstanceRequest request : {InstanceRequest::ShowSettings, InstanceRequest::End}) {
        if (line == RequestLine(request)) {
            onRequest_(request);
            return true;
        }
    }
    return false;
}

Handover SendInstanceRequest(const fs::path& path, InstanceRequest request,
                             std::chrono::steady_clock::time_point deadline) {
    sockaddr_un address;
    if (!AddressOf(path, address))
        return Handover::NotThere;
    const FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const std::string_view line = RequestLine(request);
    // Refused (nothing listens, or a file took the socket's place), a full queue, or a peer of
    // another user: not the program.
    if (!fd.IsOpen() || connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerIsThisUser(fd.Get()) ||
        send(fd.Get(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return Handover::NotThere;
    std::string answer;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fd.Get(), POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Handover::NoAnswer;
        char buffer[8];
        const ssize_t got = recv(fd.Get(), buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Closed unanswered: the program dropped the connection, as it does with more peers
        // than it takes at once.
        if (got <= 0)
            return Handover::NotThere;
        answer.append(buffer, static_cast<std::size_t>(got));
        if (answer.size() >= kTakenLine.size())
            return answer.starts_with(kTakenLine) ? Handover::Taken : Handover::NotThere;
    }
}

} // namespace platform::posix
