/*
 * Tests the sandbox from the outside, over real TLS connections to a server running in the same
 * process. Each test gets its own folder, server and seeded state, so what one test marks as read
 * or uploads cannot reach another. Requests go through Send, and the tests then compare the
 * answers with the state they read directly from the service.
 */
#include "SandboxServer.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace json = boost::json;
using sandbox::SandboxService;

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so pattern must be a writable string and
        // holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "sandbox-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        server_ = std::make_unique<sandbox::SandboxServer>(folder_, SandboxService::kDemoApiKey);
        server_->Start();
    }
    void TearDown() override {
        // The server goes first, because its destructor ends the serving thread that could still
        // use the folder.
        server_.reset();
        std::filesystem::remove_all(folder_);
    }

    // Sends the request as the program's client does: Host and, with a body, the content
    // headers, nothing else; the certificate is checked against the sandbox's own authority.
    http::response<http::string_body> Send(const std::string& method, const std::string& target,
                                           const std::string& contentType = {},
                                           const std::string& body = {}) {
        // Each call opens a connection of its own, since the server closes after one answer.
        // Network and TLS errors throw and so fail the test.
        asio::io_context io;
        asio::ssl::context tls(asio::ssl::context::tls_client);
        tls.load_verify_file(server_->AuthorityFile().string());
        tls.set_verify_mode(asio::ssl::verify_peer);
        beast::ssl_stream<beast::tcp_stream> stream(io, tls);
        SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
        stream.set_verify_callback(asio::ssl::host_name_verification("localhost"));
        beast::get_lowest_layer(stream).connect(
            asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->Port()));
        stream.handshake(asio::ssl::stream_base::client);
        std::string request = method + " " + target +
                              " HTTP/1.1\r\nHost: localhost:" + std::to_string(server_->Port()) + "\r\n";
        // The length is sent only along with a content type, so a caller with a body must pass
        // both.
        if (!contentType.empty())
            request += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n";
        request += "\r\n" + body;
        asio::write(stream, asio::buffer(request));
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        return response;
    }

    // Returned as a std::string so that it can be joined to the literals with +.
    static std::string Key() { return SandboxService::kDemoApiKey; }

    std::filesystem::path folder_;
    std::unique_ptr<sandbox::SandboxServer> server_;
};

// The first wrong keys have 64 characters like the demo key, so only their content differs; the
// import's key is one shorter, and the last request has none. The import also lacks a file, so its
// 401 shows that the key is checked before the upload.
TEST_F(SandboxTest, EveryEndpointRefusesAWrongOrMissingKey) {
    const std::string wrong = "?api_token=" + std::string(64, 'x');
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"GET", "/api/v1/user/notification" + wrong},
        {"POST", "/api/v1/user/notification/101/read" + wrong},
        {"GET", "/api/v1/company" + wrong},
        {"POST", "/api/v1/project/import/store?company_id=12&file_type=VELTA.prime&api_token=" +
                     std::string(63, 'x')},
        {"GET", "/api/v1/user/notification"},
    };
    for (const auto& [method, target] : requests) {
        EXPECT_EQ(Send(method, target).result_int(), 401u) << method << " " << target;
    }
    // The refused read request for 101 must not have taken it off the unread list.
    EXPECT_EQ(server_->Service().Unread().size(), SandboxService::SeededNotifications().size());
}

TEST_F(SandboxTest, ServesSeededNotificationsAndLeavesOutThoseMarkedRead) {
    auto answer = Send("GET", "/api/v1/user/notification?api_token=" + Key());
    ASSERT_EQ(answer.result_int(), 200u);
    EXPECT_FALSE(answer.keep_alive());
    json::object document = json::parse(answer.body()).as_object();
    // Boost.JSON objects keep their insertion order, so this checks that "data" comes first in the
    // text of the answer.
    ASSERT_EQ(document.begin()->key(), "data");
    const json::array& items = document.begin()->value().as_array();
    ASSERT_EQ(items.size(), 4u);
    // The seeds include a name with markup and a notification without a user; both must reach the
    // client unaltered.
    bool boldName = false, withoutUser = false;
    for (const auto& item : items) {
        const auto& data = item.at("data").as_object();
        // A time such as "2024-05-14 09:31:07" has 19 characters.
        EXPECT_EQ(item.at("updated_at").as_string().size(), 19u);
        EXPECT_TRUE(data.at("link").as_string().starts_with(server_->BaseAddress()));
        if (!data.contains("user"))
            withoutUser = true;
        else if (data.at("user").at("name").as_string().starts_with("<b>"))
            boldName = true;
    }
    EXPECT_TRUE(boldName);
    EXPECT_TRUE(withoutUser);

    EXPECT_EQ(Send("POST", "/api/v1/user/notification/102/read?api_token=" + Key()).result_int(), 200u);
    // The second call finds 102 already gone; MarkedRead below must therefore hold it just once.
    EXPECT_EQ(Send("POST", "/api/v1/user/notification/102/read?api_token=" + Key()).result_int(), 404u);
    answer = Send("GET", "/api/v1/user/notification?api_token=" + Key());
    const json::value after = json::parse(answer.body());
    const json::array& left = after.at("data").as_array();
    ASSERT_EQ(left.size(), 3u);
    for (const auto& item : left)
        EXPECT_NE(item.at("id").as_int64(), 102);
    EXPECT_EQ(server_->Service().MarkedRead(), std::vector<std::string>{"102"});
}

TEST_F(SandboxTest, ListsTwoCompanies) {
    const auto answer = Send("GET", "/api/v1/company?api_token=" + Key());
    ASSERT_EQ(answer.result_int(), 200u);
    // Kept in a variable because companies refers into it.
    const json::value document = json::parse(answer.body());
    const json::array& companies = document.at("data").as_array();
    ASSERT_EQ(companies.size(), 2u);
    EXPECT_EQ(companies[1].at("name").as_string(), "Köhler & Partner Ingenieure");
}

TEST_F(SandboxTest, KeepsAnUploadedFileAndAnswersWithItsOwnProjectLink) {
    // The explicit length keeps the zero byte, at which a plain C string would end. With the line
    // break and the 0xFF byte it shows whether an upload survives byte for byte.
    const std::string content("<?xml version=\"1.0\"?>\r\n<projekt>\0\xff</projekt>", 40);
    const std::string boundary = "00A1B2C3_multipart_boundary";
    const std::string body =
        "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"../Lager Nord.xml\"\r\n"
        "Content-Type: application/octet-string\r\n\r\n" +
        content + "\r\n--" + boundary + "--\r\n";
    const auto answer =
        Send("POST", "/api/v1/project/import/store?company_id=27&file_type=VELTA.prime&api_token=" + Key(),
             "multipart/form-data; boundary=" + boundary, body);
    ASSERT_EQ(answer.result_int(), 201u);
    const json::value document = json::parse(answer.body());
    EXPECT_EQ(document.at("company_id").as_int64(), 27);
    const std::string self(document.at("links").at("web").at("self").as_string());
    EXPECT_TRUE(self.starts_with(server_->BaseAddress() + "/projects/")) << self;

    const auto uploads = server_->Service().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].companyId, "27");
    // The sent name keeps its "../", while the stored file must still lie directly in the uploads
    // folder.
    EXPECT_EQ(uploads[0].fileName, "../Lager Nord.xml");
    EXPECT_EQ(uploads[0].storedAt.parent_path(), folder_ / "uploads");
    std::ifstream stored(uploads[0].storedAt, std::ios::binary);
    std::stringstream bytes;
    bytes << stored.rdbuf();
    EXPECT_EQ(bytes.str(), content);

    // The same body with an unknown company is refused, and the upload count stays at 1.
    const auto unknownCompany =
        Send("POST", "/api/v1/project/import/store?company_id=99&file_type=VELTA.prime&api_token=" + Key(),
             "multipart/form-data; boundary=" + boundary, body);
    EXPECT_EQ(unknownCompany.result_int(), 422u);
    EXPECT_EQ(server_->Service().Uploads().size(), 1u);
}

} // namespace
