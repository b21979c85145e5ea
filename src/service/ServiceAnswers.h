#pragma once

#include "NotificationList.h"
#include "ProjectsList.h"
#include "Reply.h"

#include <optional>
#include <string>

// How the program reads the service's answers, apart from the requests, so that the fuzz targets
// and the benchmarks read them exactly as the requests do.
namespace Projectapi {

// The notifications of a status 200 answer: nothing when the text lacks "data" or its first item
// (taken by position) has no item and is no list; an empty list when that item is an empty list,
// so the service has no notification for the user; otherwise the notifications, read one after
// the other. A text that is not JSON fails with kind EJSONParser; a notification without what the
// program reads of it ("id", "updated_at", "data" with "message" and "link") ends the reading
// with kind EJSON, the list holding those before it. The failures' reporting is the caller's.
Reply<std::optional<NotificationList>> ReadNotificationsAnswer(std::string answer);

// The companies of a status 200 company answer, in the answer's order. Throws ServiceError
// (EJSONParser, EJSON).
ProjectsList CompaniesFromAnswer(const std::string& answer);

struct UploadResult {
    // The web address of the imported project.
    std::optional<std::string> projectAddress;
    // The service's own word on a failed import (a database error excerpt), to show as it is.
    std::optional<std::string> notice;
};

// Reads the import endpoint's answer. Throws ServiceError (EJSONParser, EJSON).
UploadResult ClassifyUploadAnswer(const std::string& answer);

} // namespace Projectapi
