#pragma once

#include <string>

namespace Projectapi {

// What every request to the service needs, held once while the program runs: the service's
// address, read at the start, and the user's API key, set by start-up and by each save of the
// settings and read by every request when it is sent, so that a saved key counts at once.
class ApiSession {
public:
    // The uses of the key, each with the length it needs.
    enum class KeyUse {
        Stored,   // a key read from the store: more than 10 characters
        Polling,  // the poll: more than 5
        Import,   // an import run: more than 5
        MarkRead, // marking a notification read: at least 5
    };

    // The configured address (ServiceBaseAddress).
    ApiSession();
    explicit ApiSession(std::string baseAddress) : baseAddress_(std::move(baseAddress)) {}

    const std::string& BaseAddress() const { return baseAddress_; }

    // The key's bytes are overwritten when it is replaced and when the session ends.
    ~ApiSession();
    ApiSession(const ApiSession&) = default;
    ApiSession& operator=(const ApiSession&) = default;

    const std::string& ApiKey() const { return apiKey_; }
    void SetApiKey(std::string key);

    bool KeyUsableFor(KeyUse use) const { return KeyUsable(apiKey_, use); }
    static bool KeyUsable(const std::string& key, KeyUse use);

private:
    std::string baseAddress_;
    std::string apiKey_;
};

// The environment variable TASKVALE_SERVICE_URL when it is set and not empty, otherwise the
// address built in: "https://host" or "https://host:port".
std::string ServiceBaseAddress();

} // namespace Projectapi
