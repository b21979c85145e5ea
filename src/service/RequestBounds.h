#pragma once

#include <chrono>
#include <cstddef>

namespace Projectapi {

// Every request runs on the GUI thread, so every wait on the service is bounded; while one runs,
// menus, windows and "Beenden" do not answer. All bounds of a request live here.
struct RequestBounds {
    // TCP connect and TLS handshake together: nothing counts as progress while connecting, and a
    // reachable service completes both in moments.
    std::chrono::milliseconds connect{30'000};
    // One read or write that moves no byte: a service that is still working answers or takes
    // the next bytes well within a minute.
    std::chrono::milliseconds noProgress{60'000};
    // A whole request without an upload body, connect included: the no-progress bound restarts
    // at every byte, so a service that drips one byte a minute is cut here.
    std::chrono::milliseconds wholeRequest{120'000};
    // The answer to an upload, from its last byte sent: the service imports the project before it
    // answers, which takes minutes for a large one; a retry would import it twice.
    std::chrono::milliseconds uploadAnswer{15 * 60'000};
};

// TCP keep-alive on every connection, so that a peer that vanished during the long wait for an
// upload's answer is noticed after about a minute instead of never: the first probe after 30 s
// of silence, then one every 10 s, and the connection is given up after 3 unanswered ones.
struct KeepAlive {
    std::chrono::seconds idle{30};
    std::chrono::seconds interval{10};
    int probes = 3;
};

// An answer body is held whole in memory and read more than once; no answer of the service comes
// near this, so a larger one is refused before it can exhaust memory.
inline constexpr std::size_t kMaxAnswerBytes = 32 * 1024 * 1024;

// The bounds requests use; tests shorten them so that a time-out takes moments.
const RequestBounds& CurrentRequestBounds();
void SetRequestBoundsForTesting(const RequestBounds& bounds);

} // namespace Projectapi
