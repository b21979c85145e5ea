/*
 * Resolves a host name within a deadline by handing the blocking lookup to a detached thread and
 * waiting for its result. Caller and thread share one Lookup through a shared_ptr, so either may
 * finish first. A global counter limits the threads still at work, and a literal address returns
 * before any of this.
 */
#include "NameLookup.h"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace Projectapi {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Shared between the request and the thread that looks up, whichever ends last.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    // Kept apart from `endpoints`, because an empty optional there also stands for a failed
    // lookup.
    bool finished = false;
    std::optional<std::vector<tcp::endpoint>> endpoints;
};

// Trivially destroyed, so that a thread still looking up when the program ends finds it intact.
std::atomic<int> pendingLookups{0};

std::optional<std::vector<tcp::endpoint>> ResolveHere(const std::string& host, unsigned short port) {
    asio::io_context io;
    tcp::resolver resolver(io);
    boost::system::error_code ec;
    const auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec)
        return std::nullopt;
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results)
        endpoints.push_back(entry.endpoint());
    return endpoints;
}

} // namespace

std::optional<std::vector<tcp::endpoint>> LookUpHost(const std::string& host, unsigned short port,
                                                     std::chrono::steady_clock::time_point deadline) {
    boost::system::error_code notAnAddress;
    const asio::ip::address literal = asio::ip::make_address(host, notAnAddress);
    if (!notAnAddress)
        return std::vector<tcp::endpoint>{tcp::endpoint(literal, port)};

    // Adding before comparing makes the limit hold when several requests arrive together: with
    // four pending, the fifth reads 4, takes its own count back and fails.
    if (pendingLookups.fetch_add(1) >= kMaxPendingLookups) {
        pendingLookups.fetch_sub(1);
        return std::nullopt;
    }
    const auto lookup = std::make_shared<Lookup>();
    try {
        // Captured by value, since the thread may outlive the caller's strings.
        std::thread([lookup, host, port] {
            auto endpoints = ResolveHere(host, port);
            {
                const std::lock_guard lock(lookup->mutex);
                lookup->endpoints = std::move(endpoints);
                lookup->finished = true;
            }
            lookup->done.notify_all();
            pendingLookups.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread started, so none will lower the counter.
        pendingLookups.fetch_sub(1);
        return std::nullopt;
    }
    std::unique_lock lock(lookup->mutex);
    // The predicate covers an answer that arrives before the wait begins, and wake-ups without
    // one.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; }))
        return std::nullopt;
    return std::move(lookup->endpoints);
}

} // namespace Projectapi
