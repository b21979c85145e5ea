#pragma once

#include "service/HttpsClient.h"
#include "service/Projectapi.h"
#include "service/ProxySignIn.h"
#include "service/ServiceError.h"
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

// A TLS test server that the routines talk to, a temporary folder for files to upload, and the
// routines as the program calls them: their error reports and notices are recorded in `shown`, in
// order, as the message boxes would show them; failures for the program's error report in
// `programErrors`.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProxyVariables();
        char pattern[] = "/tmp/taskvale-service-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override {
        ClearProxyVariables();
        Projectapi::SetRequestBoundsForTesting({});
        std::filesystem::remove_all(folder);
    }

    void UseService(const std::string& address) { baseAddress = address; }

    Projectapi::ApiSession Session(const std::string& key) const {
        Projectapi::ApiSession session(baseAddress);
        session.SetApiKey(key);
        return session;
    }

    std::string WriteFile(const std::string& name, const std::string& content) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string Port() const { return std::to_string(server.Port()); }

    std::optional<Projectapi::NotificationList> ApiGetNotifications(const std::string& key) {
        auto reply = Projectapi::ApiGetNotifications(Session(key));
        Show(reply.failure);
        return std::move(reply.value);
    }
    void ApiMarkRead(const std::string& key, const std::string& id) {
        Show(Projectapi::ApiMarkRead(Session(key), id).failure);
    }
    Projectapi::ProjectsList ApiGetCompanies(const std::string& key) {
        auto reply = Projectapi::ApiGetCompanies(Session(key));
        Show(reply.failure);
        return std::move(reply.value);
    }
    std::optional<std::string> ApiUploadFile(const std::string& key, const std::string& company,
                                             const std::string& file) {
        auto reply = Projectapi::ApiUploadFile(Session(key), company, file);
        Show(reply.failure);
        if (reply.value.notice)
            shown.push_back(*reply.value.notice);
        return std::move(reply.value.projectAddress);
    }
    void Show(const std::optional<Projectapi::Failure>& failure) {
        if (!failure)
            return;
        if (failure->reporting == Projectapi::Reporting::ErrorReport)
            shown.push_back(failure->ErrorReport());
        else if (failure->reporting == Projectapi::Reporting::ProgramError)
            programErrors.push_back(*failure);
    }

    TlsTestServer server;
    std::string baseAddress = server.BaseAddress();
    std::vector<std::string> shown;
    std::vector<Projectapi::Failure> programErrors;
    std::filesystem::path folder;
};

inline std::string Answer(const std::string& statusLine, const std::string& body) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}
