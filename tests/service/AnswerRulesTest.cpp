// How the routines read the service's answers and what they show.
#include "ServiceTestFixture.h"

using namespace Projectapi;

namespace {

// One complete notification, sent below under several framings and statuses so that only these
// differ between the cases.
const std::string kOneNotification =
    R"({"data":[{"id":7,"updated_at":"2024-01-02","data":{"message":"Hi","link":"https://x/7"}}]})";

// Builds an answer with the less common parts of chunked encoding: a chunk extension, a trailer
// and a small first chunk. The cut after 5 bytes falls inside the word "data" of the texts used
// here, so a search for it works only on the joined body. The body must be longer than 5 bytes:
// with exactly 5 the second size would be 0 and end the answer, and with fewer the subtraction
// would wrap around.
std::string Chunked(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\n" + body.substr(0, 5) + "\r\n" +
           [&] {
               std::ostringstream size;
               size << std::hex << body.size() - 5;
               return size.str();
           }() +
           "\r\n" + body.substr(5) + "\r\n0\r\nX-Trailer: 1\r\n\r\n";
}

} // namespace

TEST_F(ServiceTest, NotificationsAreReadOnlyWhenTheAnswersFirstItemHasItems) {
    struct Case {
        const char* name;
        std::string raw;
        std::optional<std::size_t> listed; // nothing: no list to show
    };
    // What counts is the first member of the answer, whatever its name: with
    // {"a":[],"data":[{"id":1}]} the empty "a" gives a list of 0 although "data" has an entry. An
    // empty first object gives no list at all, which differs from an empty list.
    const std::vector<Case> cases = {
        {"one notification", Answer("200 OK", kOneNotification), 1},
        {"chunked", Chunked(kOneNotification), 1},
        {"until the server closes", "HTTP/1.1 200 OK\r\n\r\n" + kOneNotification, 1},
        {"empty first array", Answer("200 OK", R"({"data":[]})"), 0},
        {"empty first array, full second", Answer("200 OK", R"({"a":[],"data":[{"id":1}]})"), 0},
        {"empty first object", Answer("200 OK", R"({"data":{}})"), std::nullopt},
        {"no \"data\" in the text", Answer("200 OK", R"({"items":[{"id":1}]})"), std::nullopt},
        {"status 401", Answer("401 Unauthorized", kOneNotification), std::nullopt},
        {"redirect not followed",
         "HTTP/1.1 302 Found\r\nLocation: /api/v1/user/notification\r\nContent-Length: 0\r\n\r\n",
         std::nullopt},
        {"broken answer", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + kOneNotification, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Respond(c.raw);
        const auto notifications = ApiGetNotifications("Key123abc");
        // An ASSERT, since c.listed is dereferenced below whenever there is a list.
        ASSERT_EQ(notifications.has_value(), c.listed.has_value());
        if (notifications) {
            EXPECT_EQ(notifications->Listed(), *c.listed);
            EXPECT_EQ(notifications->size(), *c.listed);
        }
    }
    // Exactly one request for each case. A redirect that was followed would add another.
    EXPECT_EQ(server.Requests().size(), cases.size());

    // Nothing is expected to listen on port 1, so this stands for a service that cannot be
    // reached. Like the refused and broken answers above, it gives no list and no message, neither
    // for the user nor for the error report.
    UseService("https://localhost:1");
    EXPECT_EQ(ApiGetNotifications("Key123abc"), std::nullopt);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(programErrors.empty());
}

TEST_F(ServiceTest, NotificationsAreReadAsTheServiceWroteThem) {
    server.Respond(Answer(
        "200 OK",
        R"({"data":[{"id":7,"updated_at":"2024-01-02 10:11:12","data":{"message":"Hi <b>du</b>","link":"https://x/7",)"
        R"("user":{"name":"Anna M\u00fcller"}}},{"id":"a8","updated_at":"2024","data":{"message":"Ohne","link":"l",)"
        R"("user":null}},{"id":9,"updated_at":"u","data":{"message":"Leer","link":"k","user":{"name":""}}}]})"));
    const auto notifications = ApiGetNotifications("Key123abc");
    ASSERT_TRUE(notifications);
    ASSERT_EQ(notifications->size(), 3u);
    const auto first = (*notifications)[0];
    EXPECT_EQ(first.id, "7");
    EXPECT_EQ(first.updatedAt, "2024-01-02 10:11:12");
    EXPECT_EQ(first.displayText, "Anna M\xC3\xBCller Hi <b>du</b>");
    EXPECT_EQ(first.link, "https://x/7");
    EXPECT_EQ((*notifications)[1].id, "a8");
    EXPECT_EQ((*notifications)[1].displayText, "Ohne");
    // The blank belongs to the user object and not to the name: an empty name still puts it before
    // the message, while a null user adds nothing.
    EXPECT_EQ((*notifications)[2].displayText, " Leer");
}

TEST_F(ServiceTest, UnreadableNotificationsAnswersAreForTheProgramsErrorReport) {
    struct Case {
        const char* name;
        const char* body;
        Projectapi::FailureKind kind;
        std::size_t listed;
        std::size_t read; // the notifications before the one that could not be read
    };
    // Listed counts the items of the first member, read those that became notifications. In the
    // second case two are listed, but reading stops at the one without a link, so one remains. In
    // the third the first member is "meta" with its single entry: 1 listed, none read.
    const std::vector<Case> cases = {
        {"not JSON", "<html>data</html>", FailureKind::EJSONParser, 0, 0},
        {"second without a link",
         R"({"data":[{"id":1,"updated_at":"u","data":{"message":"m","link":"l"}},{"id":2,"updated_at":"u","data":{"message":"m"}}]})",
         FailureKind::EJSON, 2, 1},
        {"first member a non-empty object", R"({"meta":{"page":1},"data":[]})", FailureKind::EJSON, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        programErrors.clear();
        server.Respond(Answer("200 OK", c.body));
        const auto notifications = ApiGetNotifications("Key123abc");
        ASSERT_EQ(programErrors.size(), 1u);
        EXPECT_EQ(programErrors[0].kind, c.kind);
        // Text that is not JSON gives no list. If the JSON is sound but an item is not as
        // expected, the caller still gets what was read before it, along with the error.
        EXPECT_EQ(notifications.has_value(), c.kind == FailureKind::EJSON);
        if (notifications) {
            EXPECT_EQ(notifications->Listed(), c.listed);
            EXPECT_EQ(notifications->size(), c.read);
        }
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ServiceTest, MarkReadIgnoresTheStatusAndReportsFailures) {
    // Three answers are lined up in advance, and the three calls below use them up in turn.
    for (const char* status : {"200 OK", "404 Not Found", "500 Internal Server Error"})
        server.Respond(Answer(status, "whatever"));
    for (int i = 0; i < 3; ++i)
        ApiMarkRead("Key123abc", "7");
    EXPECT_TRUE(shown.empty());

    // The length announces 10 bytes but only the 5 of "short" arrive. An answer cut off is
    // reported to the user, although its status and content would not matter.
    server.Respond("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort");
    ApiMarkRead("Key123abc", "7");
    EXPECT_EQ(
        shown,
        std::vector<std::string>{
            "File handling error occurred at ASNAR. Details: EHTTPClient/Error reading data from socket"});
}

TEST_F(ServiceTest, CompaniesAreListedInTheAnswersOrder) {
    // The second company has its members in the other order and a string as id, so members must be
    // found by name and ids taken in either form.
    server.Respond(
        Answer("200 OK", R"({"data":[{"id":12,"name":"Alpha"},{"name":"B\u00e4ta","id":"x7"}],"meta":{}})"));
    EXPECT_EQ(ApiGetCompanies("Key123abc"), (ProjectsList{{"12", "Alpha"}, {"x7", "B\xC3\xA4ta"}}));

    server.Respond(Answer("200 OK", R"({"data":[]})"));
    EXPECT_TRUE(ApiGetCompanies("Key123abc").empty());
    EXPECT_TRUE(shown.empty());

    // The body holds a valid company, yet nothing may be listed: the status decides before the
    // content does. Unlike the notifications, which stay silent on a 401, this failure is shown to
    // the user.
    server.Respond(Answer("401 Unauthorized", R"({"data":[{"id":1,"name":"A"}]})"));
    EXPECT_TRUE(ApiGetCompanies("Key123abc").empty());
    EXPECT_EQ(shown, std::vector<std::string>{"File handling error occurred at AGPL. Details: "
                                              "EHTTPClient/Unexpected response status code: 401"});
}

TEST_F(ServiceTest, UnreadableCompanyAnswersAreForTheProgramsErrorReport) {
    struct Case {
        const char* body;
        FailureKind kind;
        const char* message; // empty: the parser's own
    };
    for (const Case& c : {Case{"not json", FailureKind::EJSONParser, ""},
                          Case{R"({"data":[{"id":1,"name":null}]})", FailureKind::EJSON,
                               "Cannot convert data from Null value"},
                          Case{R"({"data":[{"id":[1],"name":"A"}]})", FailureKind::EJSON,
                               "Cannot convert data from array value"}}) {
        SCOPED_TRACE(c.body);
        programErrors.clear();
        server.Respond(Answer("200 OK", c.body));
        EXPECT_TRUE(ApiGetCompanies("Key123abc").empty());
        ASSERT_EQ(programErrors.size(), 1u);
        EXPECT_EQ(programErrors[0].kind, c.kind);
        if (*c.message) {
            EXPECT_EQ(programErrors[0].message, c.message);
        }
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ServiceTest, UploadAnswersAreClassified) {
    struct Case {
        const char* name;
        std::string status;
        std::string body;
        std::optional<std::string> expected;
        std::vector<std::string> shown;
    };
    const std::string sqlPage =
        "<!DOCTYPE html><html><body>SQLSTATE[23000]: Integrity constraint violation: 1062 "
        "Duplicate entry 'x' for key 'projects_name_unique' (SQL: insert into ...)</body></html>";
    const std::string asf = "http handling error occurred on ASF. Details: ";
    const std::vector<Case> cases = {
        {"project address",
         "201 Created",
         R"({"company_id":3,"links":{"web":{"self":"https://x/p/9"}}})",
         "https://x/p/9",
         {}},
        {"address whatever the status",
         "500 Internal Server Error",
         R"({"id":9,"links":{"web":{"self":"https://x/p/9"}},"company_id":3})",
         "https://x/p/9",
         {}},
        {"no links", "200 OK", R"({"company_id":3})", std::nullopt, {}},
        {"links without web", "200 OK", R"({"company_id":3,"links":{"api":{}}})", std::nullopt, {}},
        {"web without self", "200 OK", R"({"company_id":3,"links":{"web":{"edit":"e"}}})", std::nullopt, {}},
        {"database error page",
         "500 Internal Server Error",
         sqlPage,
         std::nullopt,
         {sqlPage.substr(sqlPage.find("SQLSTATE"), 100)}},
        {"short database error",
         "500 Internal Server Error",
         "oops SQLSTATE[42]",
         std::nullopt,
         {"SQLSTATE[42]"}},
        {"html page without database error",
         "500 Internal Server Error",
         "<!DOCTYPE html><p>company_id</p>",
         std::nullopt,
         {}},
        {"company_id and SQLSTATE without html is JSON",
         "200 OK",
         R"({"company_id":"SQLSTATE"})",
         std::nullopt,
         {}},
        {"company_id but not JSON", "200 OK", "company_id=3", std::nullopt, {asf + "EJSONParser/"}},
        {"self without text form",
         "200 OK",
         R"({"company_id":3,"links":{"web":{"self":null}}})",
         std::nullopt,
         {asf + "EJSON/Cannot convert data from Null value"}},
        {"neither", "200 OK", R"({"message":"ok"})", std::nullopt, {}},
    };
    const std::string path = WriteFile("project.xml", "<project/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        server.Respond(Answer(c.status, c.body));
        EXPECT_EQ(ApiUploadFile("Key123abc", "3", path), c.expected);
        ASSERT_EQ(shown.size(), c.shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].substr(0, c.shown[i].size()), c.shown[i]);
    }
}

TEST_F(ServiceTest, UploadOfAMissingFileSendsNothing) {
    const std::string path = (folder / "missing.xml").string();
    EXPECT_EQ(ApiUploadFile("Key123abc", "3", path), std::nullopt);
    EXPECT_EQ(shown, std::vector<std::string>{"http handling error occurred on ASF. Details: EFOpenError/"
                                              "Unable to open file \"" +
                                              path + "\""});
    // The file has to be opened before anything goes out, so the server must not have seen a
    // request.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ServiceTest, UploadFailsWhenTheFileChangesWhileItIsSent) {
    // Larger than what the sockets between client and server can hold, so the change lands
    // while the file is still being read.
    constexpr std::uintmax_t size = 32 * 1024 * 1024;
    using Change = std::function<void(const std::string& path)>;
    // Returns a change that sets the file to the given size. The size is captured by value because
    // the change runs long after this call has returned.
    const auto resize = [](std::uintmax_t newSize) -> Change {
        return [newSize](const std::string& path) { std::filesystem::resize_file(path, newSize); };
    };
    const std::vector<std::pair<const char*, Change>> changes = {
        {"shrinks", resize(1024)},
        {"grows", resize(size + 1)},
        {"rewritten in place, same size",
         [](const std::string& path) {
             // Opening with in and out together keeps the content, whereas out alone would empty
             // the file first. Seven bytes are overwritten at 16 MiB, so the size stays the same
             // and cannot give the change away.
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(size / 2);
             file << "changed";
         }},
        {"replaced by a file of the same size",
         [](const std::string& path) {
             // A second file of equal size takes over the path by renaming. The file that was
             // opened for sending is not written to, so the change shows only by looking at the
             // path again.
             const std::string other = path + ".new";
             std::ofstream(other, std::ios::binary).close();
             std::filesystem::resize_file(other, size);
             std::filesystem::rename(other, path);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        shown.clear();
        // Each round begins with a new, empty file, as the round before left one of another size
        // or content. Resizing then extends it with zeros, without building 32 MiB in memory.
        const std::string path = WriteFile("big.bin", "");
        std::filesystem::resize_file(path, size);
        // An old modification time, so that any write shows in it.
        std::filesystem::last_write_time(path,
                                         std::filesystem::last_write_time(path) - std::chrono::hours(1));
        server.KeepBodies(false);
        // Runs the change once the server has the head of the request, when the upload has begun
        // but the body is still on its way. Path and change are captured by copy, so the callback
        // does not depend on this round's variables.
        server.OnRequestHead([path, change = change] { change(path); });

        EXPECT_EQ(ApiUploadFile("Key123abc", "3", path), std::nullopt);
        EXPECT_EQ(shown, std::vector<std::string>{
                             "http handling error occurred on ASF. Details: EReadError/File \"" + path +
                             "\" changed while it was being sent"});
        // The change is taken off again so that no later request can set it off.
        server.OnRequestHead(nullptr);
    }
}
