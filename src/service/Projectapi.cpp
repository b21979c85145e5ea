#include "Projectapi.h"

#include "HttpsClient.h"
#include "ImportFile.h"
#include "MultipartUpload.h"
#include "ServiceAddress.h"

#include <cstdlib>

#ifndef TASKVALE_DEFAULT_SERVICE_URL
#error "TASKVALE_DEFAULT_SERVICE_URL must name the built-in service address"
#endif

namespace Projectapi {

namespace {

std::string ErrorReport(const char* prefix, const ServiceError& failure) {
    return prefix + failure.kind() + "/" + failure.message();
}

// The part of a path after its last "\", "/" or ":".
std::string BaseName(const std::string& path) {
    const auto separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string WithoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

std::string ServiceBaseAddress() {
    const char* configured = std::getenv("TASKVALE_SERVICE_URL");
    return configured && *configured ? configured : TASKVALE_DEFAULT_SERVICE_URL;
}

NotificationsReply ApiGetNotifications(const std::string& apiKey) {
    HttpsClient client(ServiceBaseAddress());
    NotificationsReply reply;
    std::string answer;
    try {
        answer = client.Get("/api/v1/user/notification?api_token=" + PercentEncode(apiKey));
    } catch (const ServiceError& failure) {
        reply.failure = failure;
    }
    reply.status = client.StatusCode();
    if (reply.failure || reply.status != 200)
        return reply;
    CheckedNotifications checked = CheckNotificationsAnswer(std::move(answer));
    reply.answer = std::move(checked.answer);
    reply.emptyList = checked.emptyList;
    return reply;
}

std::optional<std::string> ApiMarkRead(const std::string& apiKey, const std::string& notificationId) {
    HttpsClient client(ServiceBaseAddress());
    try {
        client.Post("/api/v1/user/notification/" + PercentEncode(notificationId) +
                    "/read?api_token=" + PercentEncode(apiKey));
    } catch (const ServiceError& failure) {
        return ErrorReport("File handling error occurred at ASNAR. Details: ", failure);
    }
    return std::nullopt;
}

CompaniesReply ApiGetCompanies(const std::string& apiKey) {
    HttpsClient client(ServiceBaseAddress());
    std::string answer;
    try {
        answer = client.Get("/api/v1/company?api_token=" + PercentEncode(apiKey));
    } catch (const ServiceError& failure) {
        return {{}, ErrorReport("File handling error occurred at AGPL. Details: ", failure)};
    }
    if (client.StatusCode() != 200)
        return {};
    return {CompaniesFromAnswer(answer), std::nullopt};
}

UploadReply ApiUploadFile(const std::string& apiKey, const std::string& companyId,
                          const std::string& fileName) {
    HttpsClient client(ServiceBaseAddress());
    try {
        ImportFile file(fileName);
        MultipartFileBody body(file, MakeBoundary());
        const std::string answer =
            client.Post("/api/v1/project/import/store?company_id=" + PercentEncode(companyId) +
                            "&file_type=VELTA.prime&api_token=" + PercentEncode(apiKey),
                        &body);
        UploadOutcome outcome = ClassifyUploadAnswer(answer);
        UploadReply reply{std::move(outcome.projectAddress), std::nullopt};
        if (!outcome.notice.empty())
            reply.message = std::move(outcome.notice);
        return reply;
    } catch (const ServiceError& failure) {
        return {"none", ErrorReport("http handling error occurred on ASF. Details: ", failure)};
    }
}

std::string ApiKeyFromFileName(const std::string& path) {
    const std::string remaining = WithoutExtension(WithoutExtension(BaseName(path)));
    return remaining.size() == 78 ? remaining.substr(78 - 64) : "none";
}

std::string FileNameWithoutApiKey(const std::string& executablePath) {
    const std::string key = ApiKeyFromFileName(executablePath);
    if (key == "none")
        return "none";
    const std::string name = BaseName(executablePath);
    const std::string directory = executablePath.substr(0, executablePath.size() - name.size());
    std::string keyFree;
    for (std::size_t from = 0;;) {
        const auto at = name.find(key, from);
        keyFree += name.substr(from, at - from);
        if (at == std::string::npos)
            return directory + keyFree;
        from = at + key.size();
    }
}

} // namespace Projectapi
