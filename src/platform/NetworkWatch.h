#pragma once

#include <functional>
#include <memory>

namespace platform {

// Says when the machine may have a network again: an address or a route that it did not have
// appears (a cable plugged in, a wireless network joined, a VPN up). Addresses of the machine
// itself (loopback) do not count.
class NetworkWatch {
public:
    virtual ~NetworkWatch() = default;

    std::function<void()> OnNetworkReturned;
};

// Windows: NotifyAddrChange. Linux: the kernel's address and route changes (netlink).
std::unique_ptr<NetworkWatch> CreateNetworkWatch();

} // namespace platform
