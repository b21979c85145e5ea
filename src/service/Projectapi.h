#pragma once

#include "ServiceAnswers.h"
#include "ServiceError.h"

#include <functional>
#include <string>

// Every request to the Harbolt web service, and the rules for the API key carried in the
// executable's file name. The routines keep no state between calls; each makes one request over
// its own connection. "none" is the text routines give when they have no result.
namespace Projectapi {

// The notifications answer unchanged, or "none"; shows no error report. An answer that contains
// "data" but is not JSON fails with ServiceError "EJSONParser".
std::string ApiGetNotifications(const std::string& apiKey);

// Reports request failures through the message box; looks at neither status nor answer.
void ApiMarkRead(const std::string& apiKey, const std::string& notificationId);

// The companies the user may import into, or an empty list; reports request failures through the
// message box; an answer that is not JSON fails with ServiceError "EJSONParser" or "EJSON".
ProjectsList ApiGetCompanies(const std::string& apiKey);

// Uploads the file for the company; the web address of the imported project, or "none".
// Reports every failure through the message box.
std::string ApiUploadFile(const std::string& apiKey, const std::string& companyId,
                          const std::string& fileName);

// The environment variable TASKVALE_SERVICE_URL when it is set and not empty, otherwise the
// address built in. "https://host" or "https://host:port".
std::string ServiceBaseAddress();

// Where the error reports go; the program installs its modal message box, tests a recorder.
void SetMessageBox(std::function<void(const std::string& text)> show);

// The 64-character key at the end of the path's file name (78 characters without its
// extensions), or "none".
std::string ApiKeyFromFileName(const std::string& path);

// The running executable's full path with the key removed from its file name, or "none".
std::string FileNameWithoutApiKey();
// The same rule for a given path.
std::string FileNameWithoutApiKey(const std::string& executablePath);

} // namespace Projectapi
