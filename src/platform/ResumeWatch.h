#pragma once

#include <functional>
#include <memory>

namespace platform {

// Says when the system has woken from sleep or hibernation.
class ResumeWatch {
public:
    virtual ~ResumeWatch() = default;

    std::function<void()> OnResumed;
};

// Windows: WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC to a hidden window of its own.
// Linux: logind's PrepareForSleep(false) on the system bus. Without either, it stays silent.
std::unique_ptr<ResumeWatch> CreateResumeWatch();

} // namespace platform
