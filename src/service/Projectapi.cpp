#include "Projectapi.h"

#include "ExecutablePath.h"
#include "HttpsClient.h"
#include "ImportFile.h"
#include "MultipartUpload.h"
#include "ServiceAddress.h"

#include <cstdlib>
#include <iostream>

#ifndef TASKVALE_DEFAULT_SERVICE_URL
#error "TASKVALE_DEFAULT_SERVICE_URL must name the built-in service address"
#endif

namespace Projectapi {

namespace {

std::function<void(const std::string&)> messageBox = [](const std::string& text) {
    std::cerr << text << '\n';
};

void ShowErrorReport(const char* prefix, const ServiceError& failure) {
    messageBox(prefix + failure.kind() + "/" + failure.message());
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

void SetMessageBox(std::function<void(const std::string& text)> show) {
    messageBox = std::move(show);
}

std::string ApiGetNotifications(const std::string& apiKey) {
    HttpsClient client(ServiceBaseAddress());
    std::string answer;
    try {
        answer = client.Get("/api/v1/user/notification?api_token=" + PercentEncode(apiKey));
    } catch (const ServiceError&) {
        return "none";
    }
    if (client.StatusCode() != 200)
        return "none";
    return CheckedNotificationsAnswer(std::move(answer));
}

void ApiMarkRead(const std::string& apiKey, const std::string& notificationId) {
    HttpsClient client(ServiceBaseAddress());
    try {
        client.Post("/api/v1/user/notification/" + PercentEncode(notificationId) +
                    "/read?api_token=" + PercentEncode(apiKey));
    } catch (const ServiceError& failure) {
        ShowErrorReport("File handling error occurred at ASNAR. Details: ", failure);
    }
}

ProjectsList ApiGetCompanies(const std::string& apiKey) {
    HttpsClient client(ServiceBaseAddress());
    std::string answer;
    try {
        answer = client.Get("/api/v1/company?api_token=" + PercentEncode(apiKey));
    } catch (const ServiceError& failure) {
        ShowErrorReport("File handling error occurred at AGPL. Details: ", failure);
        return {};
    }
    if (client.StatusCode() != 200)
        return {};
    return CompaniesFromAnswer(answer);
}

std::string ApiUploadFile(const std::string& apiKey, const std::string& companyId,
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
        if (!outcome.notice.empty())
            messageBox(outcome.notice);
        return outcome.projectAddress;
    } catch (const ServiceError& failure) {
        ShowErrorReport("http handling error occurred on ASF. Details: ", failure);
        return "none";
    }
}

std::string ApiKeyFromFileName(const std::string& path) {
    const std::string remaining = WithoutExtension(WithoutExtension(BaseName(path)));
    return remaining.size() == 78 ? remaining.substr(78 - 64) : "none";
}

std::string FileNameWithoutApiKey() {
    return FileNameWithoutApiKey(ExecutablePath());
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
