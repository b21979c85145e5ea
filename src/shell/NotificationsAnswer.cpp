/*
 * Parses the service's JSON answer once and builds single notifications from it on demand. The
 * list is the first item of the outer document; list_ points into document_, which therefore has
 * to stay in place.
 */
#include "shell/NotificationsAnswer.h"

#include "service/JsonValue.h"
#include "service/ServiceError.h"

namespace Json = Projectapi::Json;

namespace {

const boost::json::value& Required(const boost::json::value& value, const char* name, const char* path) {
    if (const auto* member = Json::Member(value, name))
        return *member;
    // The path tells the error's reader where the member belongs, as in "data.link" for "link".
    throw Projectapi::ServiceError("EJSON", std::string("Notification without \"") + path + "\"");
}

} // namespace

NotificationsAnswer::NotificationsAnswer(const std::string& answer) : document_(Json::Parse(answer)) {
    // An empty outer document is no error, but list_ gets no target, so At must not be called
    // then.
    if (Json::ItemCount(document_) == 0)
        return;
    list_ = &Json::Item(document_, 0);
    count_ = Json::ItemCount(*list_);
}

Notification NotificationsAnswer::At(std::size_t index) const {
    const auto& item = Json::Item(*list_, index);
    const auto& data = Required(item, "data", "data");
    Notification notification;
    // The name is optional: "Team" and "hello" give "Team hello", and without a user just "hello".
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
