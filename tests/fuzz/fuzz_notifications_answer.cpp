// The notifications answer as ApiGetNotifications reads it.
#include "service/ServiceAnswers.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const auto read = Projectapi::ReadNotificationsAnswer(answer);
    // What was read stays within the list the answer announced, and only a failure cuts it short;
    // every text of it comes out of the answer.
    if (read.value) {
        const Projectapi::NotificationList& list = *read.value;
        if (list.size() > list.Listed() || (list.size() < list.Listed() && !read.failure))
            __builtin_trap();
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto notification = list[i];
            bytes += notification.id.size() + notification.updatedAt.size() +
                     notification.displayText.size() + notification.link.size();
        }
        if (bytes > answer.size())
            __builtin_trap();
    }
    return 0;
}
