#pragma once

#include "Failure.h"

#include <optional>
#include <variant>

namespace Projectapi {

// What a request to the service gives back: its value, the HTTP status of the service's answer
// (0 when none arrived) and, when it failed, why. A failed request can still carry a value: a
// notifications answer read up to a notification that could not be read, say.
template <class Value = std::monostate> struct Reply {
    Value value{};
    int status = 0;
    std::optional<Failure> failure;
    // The proxy the request went through and the sign-in it took there; nothing when it went
    // directly, or failed before a proxy was chosen.
    std::optional<ProxyRoute> route;
};

} // namespace Projectapi
