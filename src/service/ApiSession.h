#pragma once

#include <string>
#include <utility>

namespace Projectapi {

// The user's API key while the program runs: set by start-up and by each save of the settings,
// and asked for by the poll, the list window and the upload dialog at the moment they send a
// request, so that a saved key reaches all of them at once.
class ApiSession {
public:
    const std::string& ApiKey() const { return apiKey_; }
    void SetApiKey(std::string key) { apiKey_ = std::move(key); }

private:
    std::string apiKey_;
};

} // namespace Projectapi
