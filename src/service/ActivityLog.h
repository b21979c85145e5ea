#pragma once

#include <string_view>

namespace Projectapi {

// Where the program writes down what it does, for the helpdesk: one line per request and per
// notable event (start, poll, failure kind and HTTP status, the proxy and its sign-in scheme).
// A line never holds the API key, a token, a password, a notification's text or an address's
// query: callers write names, counts, kinds and statuses, and paths without their query.
class ActivityLog {
public:
    virtual ~ActivityLog() = default;
    virtual void Write(std::string_view line) = 0;
};

} // namespace Projectapi
