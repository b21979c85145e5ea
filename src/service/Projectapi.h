#pragma once

#include "ServiceAnswers.h"
#include "ServiceError.h"

#include <optional>
#include <string>

// Every request to the Harbolt web service, and the rules for the API key carried in the
// executable's file name. The routines keep no state between calls; each makes one request over
// its own connection. "none" is the text routines give when they have no result. Failures of a
// request come back as the error report's text (the routine's prefix, the failure's kind, "/" and
// its message) for the caller to show; nothing here shows anything.
namespace Projectapi {

// What a notifications request brought: the answer unchanged, or "none"; and, for a poll that
// wants to say why nothing came, the status of the answer (0 when none arrived) and the
// request's failure.
struct NotificationsReply {
    std::string answer = "none";
    int status = 0;
    std::optional<ServiceError> failure;
    // The service answered that the user has no notification (a status 200 answer whose list is
    // empty), as against a request that failed.
    bool emptyList = false;
};

// Shows no error report. An answer that contains "data" but is not JSON fails with ServiceError
// "EJSONParser".
NotificationsReply ApiGetNotifications(const std::string& apiKey);

// Looks at neither status nor answer; gives the error report to show when the request failed.
std::optional<std::string> ApiMarkRead(const std::string& apiKey, const std::string& notificationId);

struct CompaniesReply {
    ProjectsList companies; // empty when the request failed or the answer holds none
    std::optional<std::string> errorReport;
};

// The companies the user may import into. An answer that is not JSON fails with ServiceError
// "EJSONParser" or "EJSON".
CompaniesReply ApiGetCompanies(const std::string& apiKey);

struct UploadReply {
    std::string link = "none"; // the web address of the imported project, or "none"
    // What to show before the caller goes on: the error report of a failed request, or the
    // service's own notice of a failed import.
    std::optional<std::string> message;
};

// Uploads the file for the company.
UploadReply ApiUploadFile(const std::string& apiKey, const std::string& companyId,
                          const std::string& fileName);

// The environment variable TASKVALE_SERVICE_URL when it is set and not empty, otherwise the
// address built in. "https://host" or "https://host:port".
std::string ServiceBaseAddress();

// The 64-character key at the end of the path's file name (78 characters without its
// extensions), or "none".
std::string ApiKeyFromFileName(const std::string& path);

// The executable's full path with the key removed from its file name, or "none" when the name
// carries no key. The program asks with the path it runs from.
std::string FileNameWithoutApiKey(const std::string& executablePath);

} // namespace Projectapi
