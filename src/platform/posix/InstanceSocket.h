#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::posix {

// The requests that reach the tray program through its socket, one line each. The program
// answers a request it took with the line "ok", once its message loop has read it.
enum class InstanceRequest { ShowSettings, End };
std::string_view RequestLine(InstanceRequest request);
inline constexpr std::string_view kTakenLine = "ok\n";

// The tray program's listening socket. Peers are read on the GUI thread through socket
// notifiers, never blocking it: a peer of another user is dropped at once, and a peer gets
// one line of a few bytes and a short time to send it.
class InstanceSocket : public QObject {
public:
    // Listens at `path`, replacing what a crashed holder left there; only the holder of
    // the lock may. Nothing with `failure` set when that fails.
    static std::unique_ptr<InstanceSocket> Listen(const std::filesystem::path& path,
                                                  std::function<void(InstanceRequest)> onRequest,
                                                  std::string& failure);
    ~InstanceSocket() override;
    InstanceSocket(const InstanceSocket&) = delete;
    InstanceSocket& operator=(const InstanceSocket&) = delete;

    static constexpr std::size_t kMaxLine = 64;
    static constexpr std::chrono::milliseconds kPeerTime{2000};
    static constexpr int kMaxPeers = 8;

private:
    class Peer;

    InstanceSocket(int fd, std::filesystem::path path, std::function<void(InstanceRequest)> onRequest);
    void AcceptPeers();
    // Whether `line` is a request; reports it.
    bool Answer(std::string_view line);

    int fd_;
    std::filesystem::path path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::function<void(InstanceRequest)> onRequest_;
    QSocketNotifier notifier_;
    QTimer resume_;
    int peers_ = 0;
};

// One try to hand a request to the listener of this user at `path`.
enum class Handover {
    Taken,    // it answered that it took the request
    NotThere, // no listener of this user took the connection, or it dropped it unanswered
    NoAnswer, // it took the request but did not answer by the deadline
};
Handover SendInstanceRequest(const std::filesystem::path& path, InstanceRequest request,
                             std::chrono::steady_clock::time_point deadline);

} // namespace platform::posix
