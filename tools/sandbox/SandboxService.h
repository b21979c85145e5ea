#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sandbox {

struct SandboxRequest {
    std::string method;
    std::string target; // path and query, as on the request line
    std::string contentType;
    std::string body;
};

struct SandboxAnswer {
    unsigned status = 200;
    std::string contentType = "application/json";
    std::string body;
};

struct SandboxNotification {
    long long id = 0;
    std::string updatedAt;
    std::string message;
    std::string link;
    std::string userName; // empty: the notification carries no user
};

struct SandboxCompany {
    long long id = 0;
    std::string name;
};

struct SandboxUpload {
    long long projectId = 0;
    std::string companyId;
    std::string fileName; // as the client sent it
    std::filesystem::path storedAt;
    std::string content;
};

// One line of the request log; the query is left out because it carries the key.
struct SandboxServed {
    std::chrono::system_clock::time_point at;
    std::string method;
    std::string path;
    unsigned status = 0;
};

// The sandbox's endpoints and state, without any network: a request in, an answer out.
// Thread-safe, so that a test can look at the state while the server runs.
class SandboxService {
public:
    static constexpr const char* kDemoApiKey =
        "DemoSandboxKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";

    // baseAddress is the sandbox's own "https://host:port", used in the links it hands out;
    // uploads are kept in uploadFolder.
    SandboxService(std::string apiKey, std::string baseAddress, std::filesystem::path uploadFolder);

    SandboxAnswer Handle(const SandboxRequest& request);

    static std::vector<SandboxNotification> SeededNotifications();
    static std::vector<SandboxCompany> SeededCompanies();

    std::vector<SandboxNotification> Unread() const;
    std::vector<std::string> MarkedRead() const;
    std::vector<SandboxUpload> Uploads() const;
    std::vector<SandboxServed> Served() const;
    const std::string& BaseAddress() const { return baseAddress_; }

    // Called after every answer, outside the service's lock.
    void OnServed(std::function<void(const SandboxServed&)> observer);

private:
    SandboxAnswer Route(const std::string& method, const std::string& path,
                        const std::map<std::string, std::string>& query, const SandboxRequest& request);
    SandboxAnswer Notifications() const;
    SandboxAnswer MarkRead(const std::string& id);
    SandboxAnswer Companies() const;
    SandboxAnswer Import(const std::map<std::string, std::string>& query, const SandboxRequest& request);
    SandboxAnswer Page(const std::string& path) const;
    std::string Link(const std::string& path) const;

    const std::string apiKey_;
    const std::string baseAddress_;
    const std::filesystem::path uploadFolder_;

    mutable std::mutex mutex_;
    std::vector<SandboxNotification> unread_;
    std::vector<std::string> markedRead_;
    std::vector<SandboxUpload> uploads_;
    std::vector<SandboxServed> served_;
    long long nextProjectId_ = 501;
    std::function<void(const SandboxServed&)> observer_;
};

// A multipart/form-data body split into its parts; exposed for the test.
struct MultipartPart {
    std::string name;
    std::string fileName;
    std::string content;
};
std::vector<MultipartPart> ParseMultipart(const std::string& contentType, const std::string& body);

} // namespace sandbox
