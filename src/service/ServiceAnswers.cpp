#include "ServiceAnswers.h"

#include "JsonValue.h"
#include "ServiceError.h"

namespace Projectapi {

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

const boost::json::value& Required(const boost::json::value& value, const char* name, const char* path) {
    if (const auto* member = Json::Member(value, name))
        return *member;
    throw ServiceError(FailureKind::EJSON, std::string("Notification without \"") + path + "\"");
}

// Adds one notification of the answer to `list`; a user that is absent, null or not an object,
// or one without a name, names no sender.
void AddNotification(std::string_view itemText, NotificationList& list) {
    const boost::json::value item = Json::Parse(itemText);
    const auto& data = Required(item, "data", "data");
    std::string displayText;
    if (const auto* user = Json::Member(data, "user")) {
        if (const auto* name = Json::Member(*user, "name"))
            displayText = Json::Text(*name) + " ";
    }
    displayText += Json::Text(Required(data, "message", "data.message"));
    const std::string link = Json::Text(Required(data, "link", "data.link"));
    const std::string id = Json::Text(Required(item, "id", "id"));
    const std::string updatedAt = Json::Text(Required(item, "updated_at", "updated_at"));
    list.Add({id, updatedAt, displayText, link});
}

std::string RequiredText(const boost::json::value& company, const char* name) {
    const auto* member = Json::Member(company, name);
    if (!member)
        throw ServiceError(FailureKind::EJSON, std::string("Company without \"") + name + "\" member");
    return Json::Text(*member);
}

} // namespace

Reply<std::optional<NotificationList>> ReadNotificationsAnswer(std::string answer) {
    Reply<std::optional<NotificationList>> read;
    if (!Contains(answer, "data"))
        return read;
    try {
        const Json::FirstItemOutline outline(answer);
        if (outline.Count() == 0) {
            if (outline.FirstItemIsArray())
                read.value.emplace();
            return read;
        }
        NotificationList& list = read.value.emplace(outline.Count());
        // The texts come out of the answer and are never longer than it.
        list.Reserve(outline.Count(), answer.size());
        for (std::size_t i = 0; i < outline.Count(); ++i)
            AddNotification(outline.ItemText(i), list);
    } catch (const ServiceError& error) {
        read.failure = error.AsFailure(Reporting::Quiet);
    }
    return read;
}

ProjectsList CompaniesFromAnswer(const std::string& answer) {
    // An empty 200 answer offers no company rather than failing on a document that isn't there.
    if (answer.find_first_not_of(" \t\r\n") == std::string::npos)
        return {};
    const Json::FirstItemOutline list(answer);
    ProjectsList companies;
    // The ids and names are shorter than the text they stand in.
    companies.Reserve(list.Count(), answer.size() / 2);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const boost::json::value company = Json::Parse(list.ItemText(i));
        companies.Add(RequiredText(company, "id"), RequiredText(company, "name"));
    }
    return companies;
}

UploadResult ClassifyUploadAnswer(const std::string& answer) {
    UploadResult result;
    if (Contains(answer, "company_id") && !Contains(answer, "<!DOCTYPE html>")) {
        const boost::json::value document = Json::Parse(answer);
        if (Json::ItemCount(document) == 0)
            return result;
        const auto* links = Json::Member(document, "links");
        const auto* web = links ? Json::Member(*links, "web") : nullptr;
        const auto* self = web ? Json::Member(*web, "self") : nullptr;
        if (self)
            result.projectAddress = Json::Text(*self);
    } else if (auto at = answer.find("SQLSTATE"); at != std::string::npos) {
        result.notice = answer.substr(at, 100);
    }
    return result;
}

} // namespace Projectapi
