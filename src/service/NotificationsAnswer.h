#pragma once

#include "JsonValue.h"

#include <cstddef>
#include <string>

// One notification as the poll uses it.
struct Notification {
    std::string id;
    std::string updatedAt;
    std::string displayText; // the sender's name and a blank before the message, when there is a name
    std::string link;
};

// The notifications answer of the service, checked once and read one notification at a time,
// so that a poll shows what it has read before a broken notification stops it, and a large
// answer takes little more memory than its text. The list is the answer's first item, taken
// by position. Kept free of Qt so that the fuzz target reads answers exactly as the poll does.
class NotificationsAnswer {
public:
    // Fails with kind "EJSONParser" for text that is not JSON.
    explicit NotificationsAnswer(std::string answer);
    NotificationsAnswer(const NotificationsAnswer&) = delete;
    NotificationsAnswer& operator=(const NotificationsAnswer&) = delete;

    // 0 when the answer has no item or its first item has none.
    std::size_t Count() const { return list_.Count(); }

    // Fails with kind "EJSON" when a required member is missing or has no text form:
    // "id", "updated_at", "data" with "message" and "link". The sender's name is optional; a
    // "user" that is absent, null or not an object has none.
    Notification At(std::size_t index) const;

private:
    std::string answer_;
    Projectapi::Json::FirstItemOutline list_;
};
