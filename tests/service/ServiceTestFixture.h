#pragma once

#include "service/HttpsClient.h"
#include "service/Projectapi.h"
#include "support/ProcessMemory.h"
#include "support/ProxyEnvironment.h"
#include "support/TlsTestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// A TLS test server that the routines talk to through TASKVALE_SERVICE_URL, a temporary folder for
// files to upload, and the routines as the program calls them: what they give to show is recorded
// in `shown`, in order, as the message boxes would show it.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProxyVariables();
        UseService(server.BaseAddress());
        char pattern[] = "/tmp/taskvale-service-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override {
        ClearProxyVariables();
        Projectapi::SetRequestBoundsForTesting({});
        unsetenv("TASKVALE_SERVICE_URL");
        std::filesystem::remove_all(folder);
    }

    static void UseService(const std::string& baseAddress) {
        setenv("TASKVALE_SERVICE_URL", baseAddress.c_str(), 1);
    }

    std::string WriteFile(const std::string& name, const std::string& content) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string Port() const { return std::to_string(server.Port()); }

    std::string ApiGetNotifications(const std::string& key) {
        return Projectapi::ApiGetNotifications(key).answer;
    }
    void ApiMarkRead(const std::string& key, const std::string& id) {
        Show(Projectapi::ApiMarkRead(key, id));
    }
    Projectapi::ProjectsList ApiGetCompanies(const std::string& key) {
        Projectapi::CompaniesReply reply = Projectapi::ApiGetCompanies(key);
        Show(reply.errorReport);
        return reply.companies;
    }
    std::string ApiUploadFile(const std::string& key, const std::string& company, const std::string& file) {
        Projectapi::UploadReply reply = Projectapi::ApiUploadFile(key, company, file);
        Show(reply.message);
        return reply.link;
    }
    void Show(const std::optional<std::string>& text) {
        if (text)
            shown.push_back(*text);
    }

    TlsTestServer server;
    std::vector<std::string> shown;
    std::filesystem::path folder;
};

inline std::string Answer(const std::string& statusLine, const std::string& body) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}
