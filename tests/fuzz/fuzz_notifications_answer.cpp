// The notifications answer as ApiGetNotifications checks it.
#include "service/ServiceAnswers.h"
#include "service/ServiceError.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    try {
        const std::string result = Projectapi::CheckedNotificationsAnswer(answer);
        if (result != "none" && result != answer)
            __builtin_trap();
    } catch (const Projectapi::ServiceError&) {
    }
    return 0;
}
