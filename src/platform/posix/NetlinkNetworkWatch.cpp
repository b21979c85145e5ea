#include "platform/posix/NetlinkNetworkWatch.h"

#include <QSocketNotifier>

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// A machine with more addresses and default routes than this is no laptop; what it gains
// beyond counts each time, which costs a poll, not memory.
constexpr std::size_t kMostRemembered = 1024;
constexpr std::size_t kReadBytes = 64 * 1024;

std::string Bytes(const void* data, std::size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

template <class Header> std::string Attribute(const nlmsghdr& message, const Header* header, int type) {
    int length = static_cast<int>(message.nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof(Header)));
    for (auto* attribute = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(header) +
                                                           NLMSG_ALIGN(sizeof(Header)));
         RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length))
        if (attribute->rta_type == type)
            return Bytes(RTA_DATA(attribute), RTA_PAYLOAD(attribute));
    return {};
}

int RouteInterface(const nlmsghdr& message, const rtmsg* route) {
    const std::string oif = Attribute(message, route, RTA_OIF);
    int index = 0;
    if (oif.size() == sizeof index)
        std::memcpy(&index, oif.data(), sizeof index);
    return index;
}

bool IsLoopback(const ifinfomsg* link) {
    return (link->ifi_flags & IFF_LOOPBACK) != 0;
}

} // namespace

NetlinkNetworkWatch::NetlinkNetworkWatch() {
    fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd_ < 0)
        return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups =
        RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    portId_ = address.nl_pid;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    RequestDump(RTM_GETLINK);
}

NetlinkNetworkWatch::~NetlinkNetworkWatch() {
    delete notifier_;
    if (fd_ >= 0)
        close(fd_);
}

void NetlinkNetworkWatch::RequestDump(int type) {
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = static_cast<unsigned short>(type);
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++sequence_;
    request.body.rtgen_family = AF_UNSPEC;
    dumping_ = type;
    if (send(fd_, &request, sizeof request, 0) < 0)
        dumping_ = 0;
}

// What the machine has is read in turn: interfaces, addresses, routes.
void NetlinkNetworkWatch::DumpDone() {
    switch (dumping_) {
    case RTM_GETLINK:
        RequestDump(RTM_GETADDR);
        break;
    case RTM_GETADDR:
        RequestDump(RTM_GETROUTE);
        break;
    default:
        dumping_ = 0;
        break;
    }
}

void NetlinkNetworkWatch::Read() {
    alignas(nlmsghdr) char buffer[kReadBytes];
    bool returned = false;
    for (;;) {
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == ENOBUFS) {
            // The kernel dropped changes it had for us: read afresh what the machine has, and
            // take it that something came back.
            known_.clear();
            carrier_.clear();
            RequestDump(RTM_GETLINK);
            returned = true;
            continue;
        }
        if (got <= 0)
            break;
        int length = static_cast<int>(got);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            const bool ofDump =
                dumping_ != 0 && message->nlmsg_seq == sequence_ && message->nlmsg_pid == portId_;
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                if (ofDump)
                    DumpDone();
                continue;
            }
            // While the dump runs, a change counts as what the machine has.
            if (Take(*message) && dumping_ == 0)
                returned = true;
        }
    }
    if (returned && OnNetworkReturned)
        OnNetworkReturned();
}

bool NetlinkNetworkWatch::Remember(std::string key) {
    if (known_.size() >= kMostRemembered)
        return !known_.contains(key);
    return known_.insert(std::move(key)).second;
}

bool NetlinkNetworkWatch::Take(const nlmsghdr& message) {
    switch (message.nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK: {
        const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(&message));
        if (IsLoopback(link))
            return false;
        if (message.nlmsg_type == RTM_DELLINK) {
            carrier_.erase(link->ifi_index);
            return false;
        }
        const bool carrier = (link->ifi_flags & IFF_UP) && (link->ifi_flags & IFF_RUNNING);
        const auto [entry, added] = carrier_.try_emplace(link->ifi_index, carrier);
        const bool gained = carrier && (added || !entry->second);
        entry->second = carrier;
        return gained && carrier_.size() <= kMostRemembered;
    }
    case RTM_NEWADDR:
    case RTM_DELADDR: {
        const auto* address = static_cast<const ifaddrmsg*>(NLMSG_DATA(&message));
        // The machine's own (127.0.0.1, ::1) and an interface's own link (fe80::) reach no service.
        if (address->ifa_scope >= RT_SCOPE_LINK)
            return false;
        std::string local = Attribute(message, address, IFA_LOCAL);
        if (local.empty())
            local = Attribute(message, address, IFA_ADDRESS);
        std::string key = "a" + Bytes(&address->ifa_index, sizeof address->ifa_index) +
                          Bytes(&address->ifa_prefixlen, 1) + local;
        if (message.nlmsg_type == RTM_DELADDR) {
            known_.erase(key);
            return false;
        }
        return Remember(std::move(key));
    }
    case RTM_NEWROUTE:
    case RTM_DELROUTE: {
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(&message));
        if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST || route->rtm_table != RT_TABLE_MAIN)
            return false;
        std::string key = "r" + Bytes(&route->rtm_family, 1) +
                          std::to_string(RouteInterface(message, route)) + "/" +
                          Attribute(message, route, RTA_GATEWAY);
        if (message.nlmsg_type == RTM_DELROUTE) {
            known_.erase(key);
            return false;
        }
        return Remember(std::move(key));
    }
    default:
        return false;
    }
}

std::unique_ptr<NetworkWatch> CreateNetworkWatch() {
    return std::make_unique<NetlinkNetworkWatch>();
}

} // namespace platform
