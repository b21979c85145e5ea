// What the routines put on the wire, byte for byte.
#include "ServiceTestFixture.h"

#include "service/ServiceAddress.h"

#include <functional>

using namespace Projectapi;

namespace {

struct PlainRequest {
    const char* name;
    std::function<void()> call;
    std::string expectedHead; // {port} stands for the server's port
};

bool IsBoundary(const std::string& text) {
    const std::string suffix = "_multipart_boundary";
    return text.size() == 8 + suffix.size() && text.rfind("00", 0) == 0 &&
           text.find_first_not_of("0123456789ABCDEF") == 8 && text.substr(8) == suffix;
}

std::string WithPort(std::string text, const std::string& port) {
    for (auto at = text.find("{port}"); at != std::string::npos; at = text.find("{port}"))
        text.replace(at, 6, port);
    return text;
}

} // namespace

TEST_F(ServiceTest, SendsExactlyTheRequestLineAndHostHeader) {
    const std::vector<PlainRequest> requests = {
        {"notifications", [this] { ApiGetNotifications("aZ09-._~ /+&%\xC3\xA4"); },
         "GET /api/v1/user/notification?api_token=aZ09-._~%20%2F%2B%26%25%C3%A4 HTTP/1.1\r\nHost: "
         "localhost:{port}\r\n\r\n"},
        {"mark read", [this] { ApiMarkRead("Key123abc", "7"); },
         "POST /api/v1/user/notification/7/read?api_token=Key123abc HTTP/1.1\r\nHost: "
         "localhost:{port}\r\n\r\n"},
        {"mark read, id with reserved bytes", [this] { ApiMarkRead("k", "a/b?c"); },
         "POST /api/v1/user/notification/a%2Fb%3Fc/read?api_token=k HTTP/1.1\r\nHost: "
         "localhost:{port}\r\n\r\n"},
        {"companies", [this] { ApiGetCompanies("Key123abc"); },
         "GET /api/v1/company?api_token=Key123abc HTTP/1.1\r\nHost: localhost:{port}\r\n\r\n"},
    };
    server.RespondWith([](const std::string&) { return Answer("200 OK", "{}"); });
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        const auto before = server.Requests().size();
        request.call();
        const auto recorded = server.Requests();
        ASSERT_EQ(recorded.size(), before + 1);
        EXPECT_EQ(recorded.back(), WithPort(request.expectedHead, Port()));
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ServiceTest, UploadSendsTheMultipartBodyByteForByte) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string content;
        std::string partFileName;
    };
    const std::vector<Case> cases = {
        {"binary content", "project.xml", std::string("<p>\0\r\n--\xFF</p>", 13), "project.xml"},
        {"empty file", "empty.xml", "", "empty.xml"},
        {"quote, CR and LF in the name", "a\"b\rc\nd \xC3\xA4.xml", "x", "a%22b%0Dc%0Ad \xC3\xA4.xml"},
        // Only "/" separates folders on POSIX.
        {"backslash and colon in the name", "a\\b:c.velta", "x", "a\\b:c.velta"},
        // Read by its real name, sent as UTF-8 with each stray byte replaced by U+FFFD.
        {"name not in UTF-8", "P\xE4 \xC3\xA4 \xC0\xAF \xED\xA0\x80 \xF0\x9F\x98.velta", "bytes",
         "P\xEF\xBF\xBD \xC3\xA4 \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.velta"},
    };
    server.RespondWith([](const std::string&) { return Answer("200 OK", "{}"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(folder / "sub dir");
        const std::string path = WriteFile("sub dir/" + c.fileName, c.content);

        EXPECT_EQ(ApiUploadFile("Key123abc", "12 3", path), std::nullopt);

        const std::string request = server.Requests().back();
        const std::string marker = "boundary=";
        const auto at = request.find(marker);
        ASSERT_NE(at, std::string::npos);
        const std::string boundary =
            request.substr(at + marker.size(), request.find("\r\n", at) - at - marker.size());
        EXPECT_TRUE(IsBoundary(boundary)) << boundary;
        const std::string body =
            "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" +
            c.partFileName + "\"\r\n" + "Content-Type: application/octet-string\r\n\r\n" + c.content +
            "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(
            request,
            "POST /api/v1/project/import/store?company_id=12%203&file_type=VELTA.prime&api_token=Key123abc "
            "HTTP/1.1\r\nHost: localhost:" +
                Port() + "\r\n" + "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n" +
                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    EXPECT_TRUE(shown.empty());
}

TEST(ServiceAddressTest, ReadsHostAndPort) {
    struct Case {
        const char* base;
        const char* hostHeader;
        const char* hostAndPort;
    };
    for (const Case& c : {Case{"https://harbolt.example", "harbolt.example", "harbolt.example:443"},
                          Case{"https://harbolt.example:443", "harbolt.example", "harbolt.example:443"},
                          Case{"https://localhost:8443", "localhost:8443", "localhost:8443"}}) {
        const auto address = ServiceAddress::Parse(c.base);
        EXPECT_EQ(address.HostHeader(), c.hostHeader) << c.base;
        EXPECT_EQ(address.HostAndPort(), c.hostAndPort) << c.base;
    }
    for (const char* invalid :
         {"http://harbolt.example", "https://", "https://host/", "https://host:", "https://host:0",
          "https://host:70000", "https://host:44x", "https://user@host"})
        EXPECT_THROW(ServiceAddress::Parse(invalid), ServiceError) << invalid;
}

// What an IT department may write as the service's address, and why anything else is refused,
// in words that never quote it.
TEST(ServiceAddressTest, SaysWhyAnAddressIsNotTheServicesWithoutQuotingIt) {
    const struct {
        const char* address;
        const char* problem; // nullptr: none
    } cases[] = {
        {"https://harbolt.corp.example", nullptr},
        {"https://harbolt.corp.example:8443", nullptr},
        {"https://10.1.2.3:443", nullptr},
        {"http://harbolt.corp.example", "not an https:// address"},
        {"HARBOLT.corp.example", "not an https:// address"},
        {"https://eva:Geheim1@harbolt.corp.example", "it carries a user name or password"},
        {"https://eva@harbolt.corp.example", "it carries a user name or password"},
        {"https://harbolt.corp.example/", "it has a path"},
        {"https://harbolt.corp.example/harbolt", "it has a path"},
        {"https://harbolt.corp.example?tenant=7", "it has a query"},
        {"https://harbolt.corp.example#top", "it has a fragment"},
        {"https://", "it names no host"},
        {"https://:8443", "it names no host"},
        {"https://harbolt corp", "its host is not a plain host name"},
        {"https://[::1]:8443", "its host is not a plain host name"},
        {"https://harbolt.corp.example:0", "its port is not a number from 1 to 65535"},
        {"https://harbolt.corp.example:65536", "its port is not a number from 1 to 65535"},
        {"https://harbolt.corp.example:", "its port is not a number from 1 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto problem = ServiceAddress::Problem(c.address);
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
            EXPECT_NO_THROW(ServiceAddress::Parse(c.address));
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        EXPECT_EQ(problem->find("Geheim1"), std::string::npos);
        EXPECT_THROW(ServiceAddress::Parse(c.address), ServiceError);
    }
}

// A policy, then the variable for development, then a preset, then the address built in.
TEST(ServiceBaseAddressTest, APolicyComesFirstThenTheEnvironmentThenAPreset) {
    unsetenv("TASKVALE_SERVICE_URL");
    const std::string builtIn = ServiceBaseAddress();
    const std::optional<std::string> policy = "https://policy.example", preset = "https://preset.example";
    const struct {
        std::optional<std::string> policy, preset;
        const char* environment;
        std::string address;
        ServiceAddressOrigin origin;
    } cases[] = {
        {policy, preset, "https://localhost:8443", "https://policy.example", ServiceAddressOrigin::Policy},
        {std::nullopt, preset, "https://localhost:8443", "https://localhost:8443",
         ServiceAddressOrigin::Environment},
        {std::nullopt, preset, "", "https://preset.example", ServiceAddressOrigin::Preset},
        {std::nullopt, preset, nullptr, "https://preset.example", ServiceAddressOrigin::Preset},
        {std::nullopt, std::nullopt, nullptr, builtIn, ServiceAddressOrigin::BuiltIn},
    };
    for (const auto& c : cases) {
        if (c.environment)
            setenv("TASKVALE_SERVICE_URL", c.environment, 1);
        else
            unsetenv("TASKVALE_SERVICE_URL");
        const ServiceAddressChoice chosen = ChooseServiceAddress(c.policy, c.preset);
        EXPECT_EQ(chosen.address, c.address);
        EXPECT_EQ(chosen.origin, c.origin) << c.address;
    }
    unsetenv("TASKVALE_SERVICE_URL");
}

TEST(ServiceBaseAddressTest, EnvironmentOverridesTheBuiltInAddress) {
    unsetenv("TASKVALE_SERVICE_URL");
    const std::string builtIn = ServiceBaseAddress();
    EXPECT_EQ(builtIn.rfind("https://", 0), 0u);
    setenv("TASKVALE_SERVICE_URL", "", 1);
    EXPECT_EQ(ServiceBaseAddress(), builtIn);
    setenv("TASKVALE_SERVICE_URL", "https://localhost:8443", 1);
    EXPECT_EQ(ServiceBaseAddress(), "https://localhost:8443");
    // A session reads it once.
    const ApiSession session;
    setenv("TASKVALE_SERVICE_URL", "https://localhost:9443", 1);
    EXPECT_EQ(session.BaseAddress(), "https://localhost:8443");
    unsetenv("TASKVALE_SERVICE_URL");
}
