#pragma once

#include <chrono>
#include <string>

namespace platform::posix {

// The desktop's keyring through the Secret Service (libsecret): GNOME Keyring, KWallet,
// KeePassXC. Only a provider that runs on the session bus is asked; none is started for the
// program (a bus that could start one gets no chance to), and no session bus is started either.
// Each secret is an item of its purpose and of the settings it belongs to (`profile`, the
// settings file), so that two profiles of one user (a demonstration's, the tests') keep theirs
// apart. Every exchange, an unlock prompt of the provider's included, ends within kBound.
class SecretServiceKeyring {
public:
    static constexpr std::chrono::seconds kBound{30};

    enum class Outcome {
        Done,
        Missing,     // a lookup found no such item
        Unavailable, // no provider runs, or it failed or did not answer in time (`why`)
    };

    explicit SecretServiceKeyring(std::string profile) : profile_(std::move(profile)) {}

    // Whether a provider runs now.
    bool Runs(std::string& why);
    Outcome Store(const std::string& purpose, const std::string& label, const std::string& secret,
                  std::string& why);
    Outcome Lookup(const std::string& purpose, std::string& secret, std::string& why);
    Outcome Clear(const std::string& purpose, std::string& why);

private:
    std::string profile_;
};

} // namespace platform::posix
