#pragma once

#include "ApiSession.h"
#include "Reply.h"
#include "ServiceAnswers.h"

#include <optional>
#include <string>

// Every request to the Harbolt web service, and the rules for the API key carried in the
// executable's file name. Each request takes the session's address and key as they are when it
// is sent, makes one request over a connection of its own and keeps nothing afterwards. It
// shows nothing: its reply says what came back and, when it failed, why and how the user is to
// hear of it (Failure::reporting).
namespace Projectapi {

// The user's notifications: nothing when the answer holds none to show or the request failed
// (quietly: the poll says why in its own way); an empty list when the service says there is no
// notification. An answer that is not JSON, or a notification that cannot be read, is a failure
// for the program's error report, the notifications before it read.
Reply<std::optional<NotificationList>> ApiGetNotifications(const ApiSession& session);

// Looks at neither status nor answer; a failed request is for its error report.
Reply<> ApiMarkRead(const ApiSession& session, const std::string& notificationId);

// The companies the user may import into; empty when the request failed (for its error report)
// or the answer holds none. An answer that cannot be read is for the program's error report.
Reply<ProjectsList> ApiGetCompanies(const ApiSession& session);

// Uploads the file for the company. Every failure, the answer's included, is for the error
// report; the result's notice, when there is one, is shown as it is.
Reply<UploadResult> ApiUploadFile(const ApiSession& session, const std::string& companyId,
                                  const std::string& fileName);

// The 64-character key at the end of the path's file name (78 characters without its
// extensions), when it has one.
std::optional<std::string> ApiKeyFromFileName(const std::string& path);

// The executable's full path with the key removed from its file name, when the name carries
// one. The program asks with the path it runs from.
std::optional<std::string> FileNameWithoutApiKey(const std::string& executablePath);

} // namespace Projectapi
