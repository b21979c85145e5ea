#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// What a facility mended by itself and the user should hear of once: a file set aside,
// rights tightened. Collected until the program shows them; each is handed out once.
class Notices {
public:
    virtual ~Notices() = default;
    std::vector<std::string> TakeNotices() { return std::exchange(notices_, {}); }

protected:
    void Notify(std::string text) { notices_.push_back(std::move(text)); }

private:
    std::vector<std::string> notices_;
};

} // namespace platform
