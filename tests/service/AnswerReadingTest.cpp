// How an answer is taken in: its end, what the JSON reader says when it refuses one, the memory
// that a large one takes, and the status a failure carries.
#include "ServiceTestFixture.h"

#include "service/JsonValue.h"
#include "support/ProcessMemory.h"

#include <sstream>

using namespace Projectapi;

namespace {

const std::string kAsnar = "File handling error occurred at ASNAR. Details: ";

// Cuts the body into chunks of at most 16 KiB, each preceded by its size in hexadecimal, so a full
// one is announced as 4000. The chunk of size 0 marks the end, and an empty body consists of that
// one alone.
std::string Chunked(const std::string& body) {
    constexpr std::size_t kChunk = 16 * 1024;
    std::ostringstream answer;
    answer << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        const std::string piece = body.substr(at, kChunk);
        answer << std::hex << piece.size() << "\r\n" << piece << "\r\n";
    }
    answer << "0\r\n\r\n";
    return answer.str();
}

} // namespace

TEST_F(ServiceTest, ClosedWithoutCloseNotifyIsATruncation) {
    const std::string body = R"({"data":[]})";
    struct Case {
        const char* name;
        std::string raw;
        bool withCloseNotify;
        // The messages the user gets to see, where an empty list means that the answer was
        // accepted.
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"close-delimited, cut",
         "HTTP/1.1 200 OK\r\n\r\n" + body,
         false,
         {kAsnar + "EHTTPClient/Error reading data from socket"}},
        {"close-delimited, closed by TLS", "HTTP/1.1 200 OK\r\n\r\n" + body, true, {}},
        // The length tells that the answer is whole; how the connection ends does not matter.
        {"length-framed, cut after the end", Answer("200 OK", body), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's list keeps growing from call to call, so each case starts with an empty
        // one.
        shown.clear();
        server.Respond(c.raw, {.withoutCloseNotify = !c.withCloseNotify});
        ApiMarkRead("Key123abc", "7");
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(JsonRefusalTest, RefusalsSayWhatCameInsteadOfJson) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Positions count bytes from 1. In the Latin-1 case 19 bytes precede E4, hence byte 20 of 25.
    // In the broken JSON the first line takes 9 bytes with its line break and the brace is the
    // eighth on the second line, hence byte 17. The HTML case quotes the first 24 characters.
    // Texts holding zero bytes are given with their length, or they would end at the first one.
    const std::vector<Case> cases = {
        {"gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8),
         "Not JSON but gzip-compressed data (it begins with the bytes 1F 8B)"},
        {"Latin-1", "{\"data\":[{\"name\":\"B\xE4r\"}]}",
         "Not UTF-8: byte 0xE4 at byte 20 of 25 (line 1, column 20)"},
        {"surrogate in UTF-8", "[\"\xED\xA0\x80\"]",
         "Not UTF-8: byte 0xED at byte 3 of 7 (line 1, column 3)"},
        {"byte order mark", "\xEF\xBB\xBF{}",
         "Not JSON: the text begins with a UTF-8 byte order mark (EF BB BF)"},
        {"UTF-16", std::string("{\0\"\0", 4),
         "Not JSON in UTF-8 but UTF-16 or UTF-32 text (zero bytes, or a byte order mark, at its start)"},
        {"HTML", "<!DOCTYPE html><html><body>Proxy login</body></html>",
         "Not JSON: the text begins with \"<!DOCTYPE html><html><bo...\""},
        {"empty", " \r\n", "Not JSON: the text is empty"},
        {"broken JSON", "{\"data\":\n  [1,2,}", "syntax error at byte 17 of 17 (line 2, column 8)"},
        {"cut short", "{\"data\":[", "incomplete JSON at the end of the text, after byte 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The full parser and the outline reader must refuse a text with the same words, so each
        // case goes through both.
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { Json::Parse(c.text); }, [&] { Json::FirstItemOutline outline(c.text); }}) {
            try {
                read();
                // Reached only when the reader did not throw. Without it, a text wrongly accepted
                // would pass unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const ServiceError& failure) {
                EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EJSONParser);
                EXPECT_EQ(failure.message(), c.message);
            }
        }
    }
}

TEST_F(ServiceTest, UploadAnswerThatIsNotUtf8IsReportedAsSuch) {
    const std::string path = WriteFile("project.velta", "<p/>");
    // The upload itself succeeds with 201, and only the answer cannot be read. The bad byte
    // follows 25 others, hence byte 26 in the message.
    server.Respond(Answer("201 Created", "{\"company_id\":3,\"name\":\"B\xE4r\"}"));
    EXPECT_EQ(ApiUploadFile("Key123abc", "3", path), std::nullopt);
    EXPECT_EQ(shown, std::vector<std::string>{"http handling error occurred on ASF. Details: EJSONParser/Not "
                                              "UTF-8: byte 0xE4 at byte 26 of 29 (line 1, column 26)"});
}

TEST_F(ServiceTest, LargeAnswersTakeAboutTheirSizeInMemory) {
    if (!kResidentMemoryMeasurable)
        GTEST_SKIP() << "resident memory measures AddressSanitizer's allocator here";
    // Just over 16 MiB, where a body that doubles its capacity would copy itself into 32 MiB.
    const std::string body(17 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        std::string raw;
    };
    std::vector<Case> cases;
    cases.push_back({"chunked", Chunked(body)});
    cases.push_back({"until the server closes", "HTTP/1.1 200 OK\r\n\r\n" + body});
    cases.push_back({"Content-Length", Answer("200 OK", body)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw answer is moved out, which is why the loop variable is not const: the test need
        // not keep a further 17 MiB copy. This happens before the baseline is taken, so it does
        // not count as growth.
        server.Respond(std::move(c.raw));
        const long long before = ResetPeak();
        const std::string answer = HttpsClient(server.BaseAddress()).Post("/api/v1/company");
        // Measured straight after the request, before the checks can allocate anything of their
        // own.
        const long long added = PeakGrowthSince(before);
        EXPECT_EQ(answer.size(), body.size());
        // The limit is 1.3 times 17 MiB, about 23.2 million bytes. A buffer doubled to 32 MiB
        // would take about 33.6 million and fail, while ordinary overhead still fits.
        EXPECT_LT(static_cast<double>(added), 1.3 * static_cast<double>(body.size()))
            << "peak resident memory grew by " << added << " bytes";
    }
}

TEST_F(ServiceTest, FailuresCarryTheStatusBehindThem) {
    struct Case {
        const char* name;
        std::string raw;
        // 0 stands for a failure without a usable status: either nothing arrived, or the status
        // line held no number, as with 2x0.
        int status;
    };
    const std::vector<Case> cases = {
        {"refused key", Answer("401 Unauthorized", "{}"), 401},
        {"server error", Answer("500 Internal Server Error", "{}"), 500},
        {"no answer", "", 0},
        {"broken answer", "HTTP/1.1 2x0 OK\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Respond(c.raw);
        try {
            HttpsClient(server.BaseAddress()).Get("/api/v1/company");
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.status(), c.status);
        }
    }
}
