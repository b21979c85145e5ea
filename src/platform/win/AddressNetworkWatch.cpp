#include "platform/win/AddressNetworkWatch.h"

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <QWinEventNotifier>
#include <vector>

namespace platform {

namespace win {

namespace {

// A machine with more addresses than this is no laptop: the rest count each time.
constexpr std::size_t kMostRemembered = 1024;

bool LinkLocal(const SOCKADDR* address) {
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    if (address->sa_family == AF_INET) // 169.254.0.0/16: no DHCP answered
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 16) == 0xA9FE;
    return true;
}

} // namespace

std::set<std::string> UsableAddresses() {
    std::set<std::string> addresses;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list can grow between the two calls.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, nullptr,
            reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return addresses;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (!address || LinkLocal(address) || addresses.size() >= kMostRemembered)
                continue;
            addresses.insert(std::to_string(adapter->IfIndex) + "/" +
                             std::string(reinterpret_cast<const char*>(address),
                                         static_cast<std::size_t>(unicast->Address.iSockaddrLength)));
        }
    }
    return addresses;
}

AddressNetworkWatch::AddressNetworkWatch() {
    overlapped_.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!overlapped_.hEvent)
        return;
    known_ = UsableAddresses();
    notifier_ = new QWinEventNotifier(overlapped_.hEvent, this);
    connect(notifier_, &QWinEventNotifier::activated, this, [this] { Changed(); });
    listening_ = Arm();
}

AddressNetworkWatch::~AddressNetworkWatch() {
    if (listening_)
        CancelIPChangeNotify(&overlapped_);
    delete notifier_;
    if (overlapped_.hEvent)
        CloseHandle(overlapped_.hEvent);
}

bool AddressNetworkWatch::Arm() {
    lastAnswer_ = NotifyAddrChange(&handle_, &overlapped_);
    return lastAnswer_ == ERROR_IO_PENDING;
}

void AddressNetworkWatch::Changed() {
    // One notification per arming: the next change needs a new one.
    listening_ = Arm();
    std::set<std::string> now = UsableAddresses();
    bool returned = false;
    for (const std::string& address : now)
        returned = returned || !known_.contains(address);
    known_ = std::move(now);
    if (returned && OnNetworkReturned)
        OnNetworkReturned();
}

} // namespace win

std::unique_ptr<NetworkWatch> CreateNetworkWatch() {
    return std::make_unique<win::AddressNetworkWatch>();
}

} // namespace platform
