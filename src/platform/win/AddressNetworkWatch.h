#pragma once

#include "platform/NetworkWatch.h"

#include <winsock2.h>
#include <windows.h>

#include <QObject>
#include <set>
#include <string>

class QWinEventNotifier;

namespace platform::win {

// The unicast addresses of the adapters that are up, loopback and link-local ones left out,
// each as "adapter index/address".
std::set<std::string> UsableAddresses();

// NotifyAddrChange signals an event at any change of the machine's addresses; the network may
// be back when an address appears that the machine did not have.
class AddressNetworkWatch : public QObject, public NetworkWatch {
public:
    AddressNetworkWatch();
    ~AddressNetworkWatch() override;

    // False when Windows refused to report address changes; the watch then stays silent.
    bool Listening() const { return listening_; }
    // What NotifyAddrChange answered last (ERROR_IO_PENDING once it waits).
    DWORD LastAnswer() const { return lastAnswer_; }

private:
    bool Arm();
    void Changed();

    OVERLAPPED overlapped_{};
    HANDLE handle_ = nullptr;
    QWinEventNotifier* notifier_ = nullptr;
    bool listening_ = false;
    DWORD lastAnswer_ = 0;
    std::set<std::string> known_;
};

} // namespace platform::win
