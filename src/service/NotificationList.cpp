/*
 * Stores notifications as four consecutive texts and rebuilds one from its index.
 */
#include "NotificationList.h"

namespace Projectapi {

void NotificationList::Add(const Notification& notification) {
    texts_.Add(notification.id);
    texts_.Add(notification.updatedAt);
    texts_.Add(notification.displayText);
    texts_.Add(notification.link);
    // Keeps the announced count from falling below the number read.
    if (size() > listed_)
        listed_ = size();
}

NotificationList::Notification NotificationList::operator[](std::size_t index) const {
    // Index 2 reads texts 8 to 11, in the order Add wrote them.
    const std::size_t at = 4 * index;
    return {texts_[at], texts_[at + 1], texts_[at + 2], texts_[at + 3]};
}

} // namespace Projectapi
