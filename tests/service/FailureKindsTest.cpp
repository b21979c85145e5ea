// The failures a request can meet, with the kind names and messages the error reports show.
#include "ServiceTestFixture.h"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace Projectapi;
using namespace std::chrono_literals;

namespace {

// Runs API calls against a local TLS server scripted to misbehave and compares the exact texts
// that end up in `shown`. Most tests walk a table: a row sets the server's answer or the base
// address, `shown` is emptied, one call runs, and the whole list is compared. The server and
// `shown` belong to the fixture, so what one row leaves behind would reach the next. Request
// bounds are shortened only where a test needs a timeout to fire. The last test starts a separate
// process, because OpenSSL's setup cannot be repeated within one.
unsigned short ClosedPort() {
    boost::asio::io_context io;
    // Port 0 lets the system choose a free port. The acceptor closes when the function returns, so
    // a later connect to that number finds no listener.
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

// What `shown` puts before the kind and message when ApiMarkRead fails.
const std::string kAsnar = "File handling error occurred at ASNAR. Details: ";
const std::string kTooLarge = "EHTTPClient/Answer too large: more than 33554432 bytes";
// Half of the 33554432 bytes in kTooLarge, so two of these blocks sit exactly at the bound and one
// more byte passes it.
constexpr std::size_t kSixteenMiB = 16 * 1024 * 1024;

} // namespace

TEST_F(ServiceTest, AnswerFailuresAreReportedWithKindAndMessage) {
    struct Case {
        const char* name;
        std::string raw;
        std::string report;
    };
    // Sizes in chunk heads are hexadecimal: 2000000 is 33554432, exactly the bound, and 2000001 is
    // one more. Both rows send just three bytes of body, so the error tells them apart: over the
    // bound the size itself is refused, at the bound the client reads on until the connection
    // ends. 1000000 plus 1000001 makes 33554433, so chunks are summed, not judged singly.
    // 10000000000000000 is 2^64, one more than 64 bits can hold.
    const std::vector<Case> cases = {
        {"not HTTP", "FTP/1.0 200 OK\r\n\r\n",
         "EHTTPClient/Invalid protocol version in response: \"FTP/1.0\""},
        {"first word in capitals", "hello world\r\n\r\n",
         "EHTTPClient/Invalid protocol version in response: \"HELLO\""},
        {"status not a number", "HTTP/1.1 2x0 OK\r\n\r\n", "EHTTPClient/Invalid response status code: 2x0"},
        {"no status", "HTTP/1.1\r\n\r\n", "EHTTPClient/Invalid response status code: "},
        {"chunk without line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n",
         "EHTTPClient/Chunk line end missing"},
        {"chunk size not hexadecimal", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "EHTTPClient/Chunk line end missing"},
        {"chunk size too big", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n",
         "EHTTPClient/Chunk too big"},
        {"closed before an answer", "", "EHTTPClient/Error reading data from socket"},
        {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-Le",
         "EHTTPClient/Error reading data from socket"},
        {"chunked body cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc",
         "EHTTPClient/Error reading data from socket"},
        // Answers over 32 MiB are refused, whatever frames them; one at the bound is read.
        {"declared length over the bound", "HTTP/1.1 200 OK\r\nContent-Length: 33554433\r\n\r\nabc",
         kTooLarge},
        {"declared length at the bound", "HTTP/1.1 200 OK\r\nContent-Length: 33554432\r\n\r\nabc",
         "EHTTPClient/Error reading data from socket"},
        {"chunk over the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2000001\r\nabc",
         kTooLarge},
        {"chunk at the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2000000\r\nabc",
         "EHTTPClient/Error reading data from socket"},
        {"chunks adding up over the bound",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000\r\n" + std::string(kSixteenMiB, 'x') +
             "\r\n1000001\r\n",
         kTooLarge},
        {"until the server closes, over the bound",
         "HTTP/1.1 200 OK\r\n\r\n" + std::string(2 * kSixteenMiB + 1, 'x'), kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison below takes the whole list, so a report left from the previous row would
        // fail this one.
        shown.clear();
        server.Respond(c.raw);
        ApiMarkRead("Key123abc", "7");
        // Comparing the list and not just its last entry also proves that a failure is reported
        // once.
        EXPECT_EQ(shown, std::vector<std::string>{kAsnar + c.report});
    }
}

TEST_F(ServiceTest, ConnectionFailuresNameTheHostAndPort) {
    TlsTestServer otherHost(TlsTestServer::Certificate::OtherHost);
    TlsTestServer untrusted(TlsTestServer::Certificate::Untrusted);
    // Taken while both servers above hold their ports, so it cannot be one of theirs.
    const std::string closed = std::to_string(ClosedPort());
    struct Case {
        const char* name;
        std::string base;
        std::string report;
    };
    // A rejected certificate gives the same text as a refused connection, because the TLS
    // handshake counts as part of connecting.
    const std::vector<Case> cases = {
        {"unresolvable name", "https://nothing.invalid",
         "ESocketError/Host name resolution for \"nothing.invalid\" failed."},
        {"closed port", "https://localhost:" + closed,
         "ESocketError/Connect to localhost:" + closed + " failed."},
        {"certificate for another host", otherHost.BaseAddress(),
         "ESocketError/Connect to localhost:" + std::to_string(otherHost.Port()) + " failed."},
        {"untrusted certificate", untrusted.BaseAddress(),
         "ESocketError/Connect to localhost:" + std::to_string(untrusted.Port()) + " failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        UseService(c.base);
        ApiMarkRead("Key123abc", "7");
        EXPECT_EQ(shown, std::vector<std::string>{kAsnar + c.report});
    }
    // The certificate must be rejected before anything is sent; a request arriving here would have
    // carried the API key to the wrong server.
    EXPECT_TRUE(otherHost.Requests().empty());
    EXPECT_TRUE(untrusted.Requests().empty());
}

TEST_F(ServiceTest, SilentServersAreBounded) {
    // Only the bound under test is short, so a slow handshake on a busy machine cannot pass
    // for the failure that is expected.
    SetRequestBoundsForTesting({.connect = 200ms});
    // The handshake never comes, and the report is still a connect failure: the connect bound
    // covers the handshake too.
    server.StallBeforeHandshake();
    ApiMarkRead("Key123abc", "7");
    // A fresh set of bounds, in which connect is back at its default and only noProgress is short.
    SetRequestBoundsForTesting({.noProgress = 200ms});
    server.StallAfterRequest();
    ApiMarkRead("Key123abc", "7");
    // `shown` is not cleared between the two calls, so it holds both reports in call order.
    EXPECT_EQ(shown,
              (std::vector<std::string>{kAsnar + "ESocketError/Connect to localhost:" + Port() + " failed.",
                                        kAsnar + "EHTTPClient/Error reading data from socket"}));

    // A server that stops reading an upload leaves the write without progress.
    const std::string path = WriteFile("big.bin", "");
    // Extending the file gives it 64 MiB without writing them. It has to be larger than what the
    // socket buffers take in, or the upload would finish sending and never stall.
    std::filesystem::resize_file(path, 64 * 1024 * 1024);
    server.StallReadingBody();
    EXPECT_EQ(ApiUploadFile("Key123abc", "3", path), std::nullopt);
    // The two earlier reports are still in the list, so only the last is compared. A stalled write
    // carries the same "reading" message as a stalled read.
    EXPECT_EQ(shown.back(),
              "http handling error occurred on ASF. Details: EHTTPClient/Error reading data from socket");
}

TEST_F(ServiceTest, HostileServicesAreBounded) {
    using Pace = TlsTestServer::Pace;
    const std::string companies = Answer("200 OK", R"({"data":[{"id":12,"name":"Alpha"}]})");
    const std::string imported =
        Answer("201 Created", R"({"company_id":3,"links":{"web":{"self":"https://x/p/9"}}})");
    const std::string slowlyCut = "EHTTPClient/Error reading data from socket";
    const std::string path = WriteFile("project.xml", "<project/>");
    // Joins the names into one string so that both calls fit the same table column. A failed call
    // and an empty list both give "", and the row's `shown` tells them apart.
    const auto companyNames = [this] {
        std::string names;
        for (const auto& [id, name] : ApiGetCompanies("Key123abc"))
            names += name;
        return names;
    };
    // The project's address, or nothing.
    const auto upload = [this, path] { return ApiUploadFile("Key123abc", "3", path).value_or(""); };
    // `bounds` left as {} means the defaults, and an empty `shown` means the call must succeed
    // without any report.
    struct Case {
        const char* name;
        RequestBounds bounds;
        std::string answer;
        Pace pace;
        std::function<std::string()> call;
        std::string result;
        std::vector<std::string> shown;
        bool clientLeftFirst; // hung up before the server had sent all or stopped lingering
    };
    // In the first row a byte every 100 ms stays well inside noProgress of 1 s, but 2 s allow only
    // about 20 bytes, fewer than the body alone has. In the second, 1 s of silence is five times
    // noProgress, yet the upload succeeds because waiting for its answer has a bound of its own.
    // In the last, the chunks of 5 and 1b (27) bytes split the JSON in the middle, and the list is
    // found although its key is "a", not "data".
    const std::vector<Case> cases = {
        // Every byte is progress; only the bound on the whole request cuts the drip.
        {"a byte at a time",
         {.noProgress = 1s, .wholeRequest = 2s},
         companies,
         {.dripEvery = 100ms},
         companyNames,
         "",
         {"File handling error occurred at AGPL. Details: " + slowlyCut},
         true},
        {"import answered after a long silence",
         {.noProgress = 200ms, .uploadAnswer = 30s},
         imported,
         {.delay = 1s},
         upload,
         "https://x/p/9",
         {},
         false},
        {"import answer beyond its bound",
         {.noProgress = 200ms, .uploadAnswer = 500ms},
         imported,
         {.delay = 30s},
         upload,
         "",
         {"http handling error occurred on ASF. Details: " + slowlyCut},
         true},
        // The answer is complete by its framing; the client neither waits for the server's TLS
        // close nor lets the idle connection hold it.
        {"server keeps a length-framed answer's connection",
         {},
         companies,
         {.linger = 30s},
         companyNames,
         "Alpha",
         {},
         true},
        {"server keeps a chunked answer's connection",
         {},
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\n{\"a\":\r\n1b\r\n[{\"id\":12,\"name\":\"Alpha\"}]}\r\n0\r\n\r\n",
         {.linger = 30s},
         companyNames,
         "Alpha",
         {},
         true},
    };
    // Counts over all rows, because AwaitServed is given the running total of connections and not
    // one row's share.
    std::size_t served = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        SetRequestBoundsForTesting(c.bounds);
        server.Respond(c.answer, c.pace);
        // The server's count keeps growing from row to row, so only the difference belongs to this
        // row.
        const std::size_t earlyBefore = server.EarlyHangUps();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(shown, c.shown);
        // The client may return while the server is still sending or lingering. Reading the
        // hang-up count before the server is done could miss this row's.
        server.AwaitServed(++served);
        EXPECT_EQ(server.EarlyHangUps() - earlyBefore, c.clientLeftFirst ? 1u : 0u);
    }
}

TEST_F(ServiceTest, StatusCodeIsZeroUntilAnAnswerArrives) {
    HttpsClient client(server.BaseAddress());
    server.Respond(Answer("404 Not Found", "missing"));
    // Get throws on a 404, while Post below returns the body of the same answer. The status is
    // kept in both cases.
    EXPECT_THROW(client.Get("/api/v1/company"), ServiceError);
    EXPECT_EQ(client.StatusCode(), 404);

    // No answer at all: the 404 of the previous request must not remain as this one's status.
    server.Respond("");
    EXPECT_THROW(client.Post("/api/v1/company"), ServiceError);
    EXPECT_EQ(client.StatusCode(), 0);

    server.Respond(Answer("404 Not Found", "missing"));
    EXPECT_EQ(client.Post("/api/v1/company"), "missing");
    EXPECT_EQ(client.StatusCode(), 404);
}

TEST(TlsLibraryTest, UnavailableLibraryIsReported) {
    // OpenSSL reads its configuration once per process, so the request runs in a new one.
    setenv("OPENSSL_CONF", TASKVALE_NO_CIPHERS_CONFIG, 1);
    // This style runs the test program anew for the child, which therefore reads OPENSSL_CONF from
    // the environment set above, even if this process has already initialised OpenSSL.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 even after a failure, so the evidence is its stderr. That text is
    // matched as a regular expression, hence the escaped dot. Port 1 does not matter: the library
    // error comes before any attempt to connect.
    EXPECT_EXIT(
        {
            ApiSession session("https://localhost:1");
            session.SetApiKey("Key123abc");
            if (const auto failure = ApiMarkRead(session, "7").failure)
                std::fprintf(stderr, "shown: %s\n", failure->ErrorReport().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "shown: File handling error occurred at ASNAR\\. Details: EInOutError/Could not initialize OpenSSL "
        "library\n");
    // Otherwise later tests, and processes they start, would inherit the configuration without
    // ciphers.
    unsetenv("OPENSSL_CONF");
}
