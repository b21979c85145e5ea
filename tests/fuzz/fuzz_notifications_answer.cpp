// The notifications answer as ApiGetNotifications checks it, and then as the poll reads it.
#include "service/NotificationsAnswer.h"
#include "service/ServiceAnswers.h"
#include "service/ServiceError.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    try {
        const Projectapi::CheckedNotifications checked = Projectapi::CheckNotificationsAnswer(answer);
        const std::string& result = checked.answer;
        if ((result != "none" && result != answer) || (checked.emptyList && result != "none"))
            __builtin_trap();
        if (result != "none") {
            const NotificationsAnswer notifications(result);
            for (std::size_t i = 0; i < notifications.Count(); ++i)
                (void)notifications.At(i);
        }
    } catch (const Projectapi::ServiceError&) {
    }
    return 0;
}
