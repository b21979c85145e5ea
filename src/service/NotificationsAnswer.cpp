/*
 * Gives access to the notifications in one answer of the service. The answer's text is kept and
 * only outlined at first; At then parses the one item asked for and copies its fields out.
 */
#include "NotificationsAnswer.h"

#include "JsonValue.h"
#include "ServiceError.h"

namespace Json = Projectapi::Json;

namespace {

const boost::json::value& Required(const boost::json::value& value, const char* name, const char* path) {
    if (const auto* member = Json::Member(value, name))
        return *member;
    throw Projectapi::ServiceError("EJSON", std::string("Notification without \"") + path + "\"");
}

} // namespace

// The outline is built from the member, as the parameter has been moved from by then.
NotificationsAnswer::NotificationsAnswer(std::string answer) : answer_(std::move(answer)), list_(answer_) {}

Notification NotificationsAnswer::At(std::size_t index) const {
    const boost::json::value item = Json::Parse(list_.ItemText(index));
    const auto& data = Required(item, "data", "data");
    Notification notification;
    // A sender is optional, but the fields read through Required fail with an error when missing.
    if (const auto* user = Json::Member(data, "user")) {
        if (const auto* name = Json::Member(*user, "name"))
            notification.displayText = Json::Text(*name) + " ";
    }
    notification.displayText += Json::Text(Required(data, "message", "data.message"));
    notification.link = Json::Text(Required(data, "link", "data.link"));
    notification.id = Json::Text(Required(item, "id", "id"));
    notification.updatedAt = Json::Text(Required(item, "updated_at", "updated_at"));
    return notification;
}
