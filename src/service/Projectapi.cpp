#include "Projectapi.h"

#include "ActivityLog.h"
#include "HttpsClient.h"
#include "ImportFile.h"
#include "MultipartUpload.h"
#include "ServiceAddress.h"
#include "ServiceError.h"

namespace Projectapi {

namespace {

constexpr std::string_view kMarkReadReport = "File handling error occurred at ASNAR. Details: ";
constexpr std::string_view kCompaniesReport = "File handling error occurred at AGPL. Details: ";
constexpr std::string_view kUploadReport = "http handling error occurred on ASF. Details: ";

// The part of a path after its last "\", "/" or ":".
std::string BaseName(const std::string& path) {
    // A drive-relative "C:tool.exe" gives "tool.exe", since ":" separates too; a path that ends in
    // a separator gives an empty name.
    const auto separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Cuts at the last dot, so that one call takes off one extension: "a.b.exe" becomes "a.b". A name
// without a dot comes back as it is.
std::string WithoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// One line in the diagnostics log: the request as a fixed text (no key, no query, no id), its
// status, the way it went and a failure's kind.
void LogRequest(const ApiSession& session, std::string_view request, const HttpsClient& client,
                const std::optional<Failure>& failure) {
    ActivityLog* log = session.Log();
    if (!log)
        return;
    std::string line = "request ";
    line += request;
    line += " status=" + std::to_string(client.StatusCode());
    line += " via=" + RouteText(client.Route());
    if (failure)
        line += " failure=" + std::string(KindName(failure->kind)) +
                (failure->status ? " (HTTP " + std::to_string(failure->status) + ")" : "");
    log->Write(line);
}

} // namespace

Reply<std::optional<NotificationList>> ApiGetNotifications(const ApiSession& session) {
    HttpsClient client(session);
    std::string answer;
    std::optional<Failure> failure;
    try {
        answer = client.Get("/api/v1/user/notification?api_token=" + PercentEncode(session.ApiKey()));
    } catch (const ServiceError& error) {
        // Caught here rather than passed on, so that a failed request still gets its log line and
        // its reply.
        failure = error.AsFailure(Reporting::Quiet);
    }
    LogRequest(session, "GET /api/v1/user/notification", client, failure);
    // Any status but 200 gives no list even without a failure, so the caller must look at the
    // status to tell the two apart.
    if (failure || client.StatusCode() != 200)
        return {std::nullopt, client.StatusCode(), std::move(failure), client.Route()};
    Reply<std::optional<NotificationList>> reply = ReadNotificationsAnswer(std::move(answer));
    reply.status = client.StatusCode();
    reply.route = client.Route();
    if (reply.failure)
        reply.failure->reporting = Reporting::ProgramError;
    return reply;
}

Reply<> ApiMarkRead(const ApiSession& session, const std::string& notificationId) {
    HttpsClient client(session);
    Reply<> reply;
    try {
        // The returned answer is dropped: unless a ServiceError is thrown, the reply has no
        // failure, whatever its status.
        client.Post("/api/v1/user/notification/" + PercentEncode(notificationId) +
                    "/read?api_token=" + PercentEncode(session.ApiKey()));
    } catch (const ServiceError& error) {
        reply.failure = error.AsFailure(Reporting::ErrorReport, kMarkReadReport);
    }
    reply.status = client.StatusCode();
    reply.route = client.Route();
    LogRequest(session, "POST /api/v1/user/notification/<id>/read", client, reply.failure);
    return reply;
}

Reply<ProjectsList> ApiGetCompanies(const ApiSession& session) {
    HttpsClient client(session);
    Reply<ProjectsList> reply;
    std::string answer;
    try {
        answer = client.Get("/api/v1/company?api_token=" + PercentEncode(session.ApiKey()));
    } catch (const ServiceError& error) {
        reply.failure = error.AsFailure(Reporting::ErrorReport, kCompaniesReport);
    }
    reply.status = client.StatusCode();
    reply.route = client.Route();
    LogRequest(session, "GET /api/v1/company", client, reply.failure);
    if (reply.failure || reply.status != 200)
        return reply;
    // A try of its own keeps an unreadable answer apart from a failed request. Its failure is not
    // in the log line, which is already written.
    try {
        reply.value = CompaniesFromAnswer(answer);
    } catch (const ServiceError& error) {
        reply.failure = error.AsFailure(Reporting::ProgramError);
    }
    return reply;
}

Reply<UploadResult> ApiUploadFile(const ApiSession& session, const std::string& companyId,
                                  const std::string& fileName) {
    HttpsClient client(session);
    Reply<UploadResult> reply;
    try {
        // The file is declared before the body built from it, so that it is destroyed after it.
        ImportFile file(fileName);
        MultipartFileBody body(file, MakeBoundary());
        const std::string answer =
            client.Post("/api/v1/project/import/store?company_id=" + PercentEncode(companyId) +
                            "&file_type=VELTA.prime&api_token=" + PercentEncode(session.ApiKey()),
                        &body);
        // Taken before the answer is classified and without a test for 200: the answer's text
        // decides the result.
        reply.status = client.StatusCode();
        reply.value = ClassifyUploadAnswer(answer);
    } catch (const ServiceError& error) {
        reply.status = client.StatusCode();
        reply.failure = error.AsFailure(Reporting::ErrorReport, kUploadReport);
    }
    reply.route = client.Route();
    LogRequest(session, "POST /api/v1/project/import/store", client, reply.failure);
    return reply;
}

std::optional<std::string> ApiKeyFromFileName(const std::string& path) {
    // At most two extensions come off; a further dot stays and counts towards the 78 characters.
    const std::string remaining = WithoutExtension(WithoutExtension(BaseName(path)));
    if (remaining.size() != 78)
        return std::nullopt;
    // Skips the first 78 - 64 = 14 characters; the other 64 are the key, whatever characters they
    // are.
    return remaining.substr(78 - 64);
}

std::optional<std::string> FileNameWithoutApiKey(const std::string& executablePath) {
    const std::optional<std::string> key = ApiKeyFromFileName(executablePath);
    if (!key)
        return std::nullopt;
    const std::string name = BaseName(executablePath);
    const std::string directory = executablePath.substr(0, executablePath.size() - name.size());
    std::string keyFree;
    // Copies the name piece by piece around each occurrence of the key. With the key at offset 14
    // of "<14 characters><key>.exe", the first round adds the 14 characters and the second adds
    // ".exe" and returns. The key is never empty, so each round moves forward.
    for (std::size_t from = 0;;) {
        const auto at = name.find(*key, from);
        keyFree += name.substr(from, at - from);
        if (at == std::string::npos)
            return directory + keyFree;
        from = at + key->size();
    }
}

} // namespace Projectapi
