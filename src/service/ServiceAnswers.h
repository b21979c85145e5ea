#pragma once

#include "ProjectsList.h"

#include <string>

// How the program reads the service's answers, apart from the requests, so that the notification
// poll, the fuzz targets and the benchmarks read them exactly as the requests do.
namespace Projectapi {

// The notifications answer as ApiGetNotifications gives it to the poll: the text unchanged when
// it contains "data" and its first item is non-empty, otherwise "none". Text that contains
// "data" but is not JSON fails with kind "EJSONParser".
struct CheckedNotifications {
    std::string answer = "none";
    // The answer is "none" because its list has no element: the service has no notification for
    // the user. An answer without "data", or whose first item is no list, is not such an answer.
    bool emptyList = false;
};
CheckedNotifications CheckNotificationsAnswer(std::string answer);

// The companies of a status 200 company answer, in the answer's order; JSON failures (kinds
// "EJSONParser", "EJSON") pass to the caller.
ProjectsList CompaniesFromAnswer(const std::string& answer);

struct UploadOutcome {
    std::string projectAddress = "none";
    std::string notice; // a database error excerpt to show as it is, or empty
};

// Reads the import endpoint's answer. JSON failures (kinds "EJSONParser", "EJSON") pass to the caller.
UploadOutcome ClassifyUploadAnswer(const std::string& answer);

} // namespace Projectapi
