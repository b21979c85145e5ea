#pragma once

#include "platform/NetworkWatch.h"

#include <QObject>
#include <map>
#include <set>
#include <string>

class QSocketNotifier;
struct nlmsghdr;

namespace platform {

// Follows the kernel's interfaces, addresses and routes (rtnetlink): the network may be back
// when an interface gets its carrier, when an address of more than the interface's own link
// appears, or when a default route appears, that the machine did not have. What the machine has
// at the start is read first and never counts. The loopback interface never counts.
class NetlinkNetworkWatch : public QObject, public NetworkWatch {
public:
    NetlinkNetworkWatch();
    ~NetlinkNetworkWatch() override;

    // False where the kernel refused the socket; the watch then stays silent.
    bool Listening() const { return fd_ >= 0; }
    // Until what the machine has is read, nothing counts as new.
    bool Ready() const { return dumping_ == 0; }

private:
    void Read();
    void RequestDump(int type);
    void DumpDone();
    // True when the message shows something the machine did not have.
    bool Take(const nlmsghdr& message);
    bool Remember(std::string key);

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    unsigned portId_ = 0;
    int dumping_ = 0;
    unsigned sequence_ = 0;
    std::set<std::string> known_; // addresses and default routes
    std::map<int, bool> carrier_; // interfaces, with whether they have a carrier
};

} // namespace platform
