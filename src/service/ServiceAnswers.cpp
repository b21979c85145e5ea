#include "ServiceAnswers.h"

#include "JsonValue.h"
#include "ServiceError.h"

namespace Projectapi {

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::string RequiredText(const boost::json::value& company, const char* name) {
    const auto* member = Json::Member(company, name);
    if (!member)
        throw ServiceError("EJSON", std::string("Company without \"") + name + "\" member");
    return Json::Text(*member);
}

} // namespace

CheckedNotifications CheckNotificationsAnswer(std::string answer) {
    if (!Contains(answer, "data"))
        return {};
    const Json::FirstItemOutline list(answer);
    if (list.Count() == 0)
        return {"none", list.FirstItemIsArray()};
    return {std::move(answer), false};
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

UploadOutcome ClassifyUploadAnswer(const std::string& answer) {
    UploadOutcome outcome;
    if (Contains(answer, "company_id") && !Contains(answer, "<!DOCTYPE html>")) {
        const boost::json::value document = Json::Parse(answer);
        if (Json::ItemCount(document) == 0)
            return outcome;
        const auto* links = Json::Member(document, "links");
        const auto* web = links ? Json::Member(*links, "web") : nullptr;
        const auto* self = web ? Json::Member(*web, "self") : nullptr;
        if (self)
            outcome.projectAddress = Json::Text(*self);
    } else if (auto at = answer.find("SQLSTATE"); at != std::string::npos) {
        outcome.notice = answer.substr(at, 100);
    }
    return outcome;
}

} // namespace Projectapi
