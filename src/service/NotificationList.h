#pragma once

#include "PackedTexts.h"

#include <cstddef>
#include <string_view>

namespace Projectapi {

// The notifications of one answer of the service, in its order, as the program reads them. All
// texts sit in one block, so that a list of hundreds of thousands takes little more memory than
// the answer's own text.
class NotificationList {
public:
    struct Notification {
        std::string_view id;
        std::string_view updatedAt;
        // The sender's name and a blank before the message, when the notification names a sender.
        std::string_view displayText;
        std::string_view link;
    };

    NotificationList() = default;
    // `listed`: how many notifications the service's list holds.
    explicit NotificationList(std::size_t listed) : listed_(listed) {}

    void Reserve(std::size_t notifications, std::size_t textBytes) {
        texts_.Reserve(4 * notifications, textBytes);
    }
    void Add(const Notification& notification);

    // The notifications read; fewer than Listed() when one could not be read, which then ended
    // the reading.
    std::size_t size() const { return texts_.size() / 4; }
    bool empty() const { return texts_.empty(); }
    Notification operator[](std::size_t index) const;
    std::size_t Listed() const { return listed_; }

    bool operator==(const NotificationList& other) const = default;

private:
    PackedTexts texts_; // each notification's id, time stamp, display text and link
    std::size_t listed_ = 0;
};

} // namespace Projectapi
