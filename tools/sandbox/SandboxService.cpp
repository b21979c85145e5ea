/*
 * Answers the sandbox's requests from memory and writes uploaded files to disk as well. Handle
 * splits the target into path and query, Route checks the key and picks an endpoint, and the
 * endpoint reads or changes the shared lists and returns the finished answer. One mutex covers the
 * routing and the log entry, so requests take effect one after another. The private endpoint
 * methods rely on Handle holding that mutex and must not call the locking getters, because
 * std::mutex is not recursive.
 */
#include "SandboxService.h"

#include <boost/json.hpp>

#include <algorithm>
#include <fstream>

namespace sandbox {

namespace json = boost::json;

namespace {

constexpr const char* kNotificationsPath = "/api/v1/user/notification";
constexpr const char* kNotificationPrefix = "/api/v1/user/notification/";
constexpr const char* kReadSuffix = "/read";
constexpr const char* kCompaniesPath = "/api/v1/company";
constexpr const char* kImportPath = "/api/v1/project/import/store";
constexpr const char* kFileType = "VELTA.prime";

// Gives 0 to 15 for a hex digit of either case and -1 otherwise, which lets PercentDecoded tell an
// escape from a stray percent sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Turns each %XX into one byte, so "%C3%BC" becomes the two UTF-8 bytes of ü. A plus sign stays a
// plus sign, and a broken escape such as "%4" or "%zz" is copied through unchanged.
std::string PercentDecoded(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, the slash. The extra step of 2 skips the digits, the
            // loop's own increment the percent sign.
            plain += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// Splits before decoding, so an escaped %26 or %3D can stand inside a value. When a name is
// repeated the first value stays, because emplace does not overwrite.
std::map<std::string, std::string> ParseQuery(const std::string& query) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start <= query.size()) {
        // After the last '&' find returns npos, which min turns into the query's end; start then
        // becomes size + 1 and the loop stops.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty())
            values.emplace(PercentDecoded(pair.substr(0, equals)),
                           equals == std::string::npos ? std::string()
                                                       : PercentDecoded(pair.substr(equals + 1)));
        start = end + 1;
    }
    return values;
}

SandboxAnswer JsonAnswer(unsigned status, const json::value& value) {
    return {status, "application/json", json::serialize(value)};
}

SandboxAnswer Message(unsigned status, const std::string& message) {
    return JsonAnswer(status, json::object{{"message", message}});
}

// read_at is null because the notifications come from the unread list; MarkRead overwrites it in
// its own answer.
json::object NotificationJson(const SandboxNotification& notification) {
    json::object data;
    // Without a user name the "user" key is left out altogether, not sent empty.
    if (!notification.userName.empty())
        data["user"] = json::object{{"name", notification.userName}};
    data["message"] = notification.message;
    data["link"] = notification.link;
    return json::object{{"id", notification.id},
                        {"type", "App\\Notifications\\TaskNotification"},
                        {"updated_at", notification.updatedAt},
                        {"read_at", nullptr},
                        {"data", std::move(data)}};
}

// The uploaded name may carry a path or characters that do not belong in a file name;
// only a plain name is kept.
std::string SafeFileName(const std::string& name) {
    std::string base =
        name.substr(name.find_last_of("/\\:") == std::string::npos ? 0 : name.find_last_of("/\\:") + 1);
    // Works byte by byte: "Lager Nord.xml" becomes "Lager_Nord.xml", and a two-byte UTF-8 ü
    // becomes two underscores.
    std::string safe;
    for (const char c : base) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        safe += plain ? c : '_';
    }
    // Leading dots go, so the result cannot be "..". If nothing but dots is left, find returns
    // npos, everything is erased and the name becomes "upload".
    safe.erase(0, safe.find_first_not_of('.'));
    return safe.empty() ? "upload" : safe;
}

// Reads one parameter from a header such as form-data; name="file", without its quotes. A missing
// parameter and an empty one both give an empty string.
std::string Parameter(const std::string& header, const std::string& name) {
    std::size_t at = 0;
    while ((at = header.find(name + "=", at)) != std::string::npos) {
        // A match counts only at the start or after ';' or a space; otherwise a search for "name"
        // would stop inside "filename=".
        const bool starts = at == 0 || header[at - 1] == ';' || header[at - 1] == ' ';
        at += name.size() + 1;
        if (!starts)
            continue;
        if (at < header.size() && header[at] == '"') {
            const std::size_t end = header.find('"', at + 1);
            return header.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        }
        const std::size_t end = header.find(';', at);
        std::string value = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // If the value is all spaces, npos + 1 wraps to 0 and the whole value is erased.
        value.erase(value.find_last_not_of(' ') + 1);
        return value;
    }
    return {};
}

const char* kPageTemplate = R"(<!DOCTYPE html>
<html lang="de"><head><meta charset="utf-8"><title>Harbolt-Sandbox</title></head>
<body><h1>Harbolt-Sandbox</h1>
<p>Dies ist die lokale Sandbox f&uuml;r die Entwicklung von Taskvale-Zaza, nicht der Harbolt-Dienst.</p>
<p>Adresse: <code>%PATH%</code></p></body></html>
)";

} // namespace

// Walks from delimiter to delimiter. Another content type or a missing boundary gives no parts; a
// malformed body gives the parts completed so far. A part counts only once the delimiter behind it
// is found, so a cut-off last part is dropped.
std::vector<MultipartPart> ParseMultipart(const std::string& contentType, const std::string& body) {
    std::vector<MultipartPart> parts;
    if (contentType.rfind("multipart/form-data", 0) != 0)
        return parts;
    const std::string boundary = Parameter(contentType, "boundary");
    if (boundary.empty())
        return parts;
    const std::string delimiter = "--" + boundary;
    std::size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        at += delimiter.size();
        // Here at stands just behind a delimiter: "--" marks the closing one, a line break the
        // start of another part.
        if (body.compare(at, 2, "--") == 0)
            break;
        if (body.compare(at, 2, "\r\n") != 0)
            break;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos)
            break;
        // The line break before a delimiter belongs to the delimiter. Searching for both together
        // keeps it out of the content and leaves the content's own bytes exact.
        const std::size_t next = body.find("\r\n" + delimiter, headersEnd + 4);
        if (next == std::string::npos)
            break;
        MultipartPart part;
        const std::string headers = body.substr(at + 2, headersEnd - at - 2);
        std::size_t line = 0;
        while (line < headers.size()) {
            const std::size_t end = std::min(headers.find("\r\n", line), headers.size());
            const std::string header = headers.substr(line, end - line);
            // Lowered only to compare the header's name; the values are read from the original, so
            // file names keep their case.
            std::string lower = header;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (lower.rfind("content-disposition:", 0) == 0) {
                part.name = Parameter(header, "name");
                part.fileName = Parameter(header, "filename");
            }
            line = end + 2;
        }
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(std::move(part));
        // Steps over the line break so that at points to the delimiter, as the top of the loop
        // expects.
        at = next + 2;
    }
    return parts;
}

SandboxService::SandboxService(std::string apiKey, std::string baseAddress,
                               std::filesystem::path uploadFolder)
    : apiKey_(std::move(apiKey)), baseAddress_(std::move(baseAddress)),
      uploadFolder_(std::move(uploadFolder)), unread_(SeededNotifications()) {
    // The static seeds hold bare paths such as "/tasks/4711"; the address differs by service, so
    // the links are completed here.
    for (auto& notification : unread_)
        notification.link = Link(notification.link);
}

std::vector<SandboxNotification> SandboxService::SeededNotifications() {
    return {
        {101, "2024-05-14 09:31:07", "hat Ihnen die Aufgabe „Angebot Müller GmbH prüfen“ zugewiesen.",
         "/tasks/4711", "<b>Jana Köhler</b>"},
        {102, "2024-05-14 08:12:45",
         "hat das Projekt „Umbau Lager Nord“ kommentiert: Bitte die Statik bis Freitag.", "/projects/318",
         "Tobias Brandt"},
        {103, "2024-05-13 17:02:19", "Die Frist für „Quartalsbericht Q2“ läuft morgen ab.", "/tasks/4698",
         ""},
        {104, "2024-05-13 11:47:58", "hat die Datei „Grundriss_EG.pdf“ hochgeladen.", "/projects/318/files",
         "Sabine Wolf"},
    };
}

std::vector<SandboxCompany> SandboxService::SeededCompanies() {
    return {{12, "Brevant Bau GmbH"}, {27, "Köhler & Partner Ingenieure"}};
}

std::string SandboxService::Link(const std::string& path) const {
    return baseAddress_ + path;
}

void SandboxService::OnServed(std::function<void(const SandboxServed&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

SandboxAnswer SandboxService::Handle(const SandboxRequest& request) {
    const std::size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const auto query =
        ParseQuery(question == std::string::npos ? std::string() : request.target.substr(question + 1));
    SandboxAnswer answer;
    std::function<void(const SandboxServed&)> observer;
    SandboxServed served;
    {
        // Routing and logging share one lock, so served_ lists requests in the order in which they
        // took effect.
        std::lock_guard lock(mutex_);
        answer = Route(request.method, path, query, request);
        served = {std::chrono::system_clock::now(), request.method, path, answer.status};
        served_.push_back(served);
        observer = observer_;
    }
    // Calls the copy taken under the lock, so an observer may use Unread() or OnServed() without a
    // deadlock. With concurrent requests, observer calls can overlap.
    if (observer)
        observer(served);
    return answer;
}

// The order of the checks decides the answer: paths outside /api/ need no key, and the key is
// checked before the API path, so an unknown API path gives 401 without the key and 404 with it.
SandboxAnswer SandboxService::Route(const std::string& method, const std::string& path,
                                    const std::map<std::string, std::string>& query,
                                    const SandboxRequest& request) {
    const bool api = path.rfind("/api/", 0) == 0;
    if (!api)
        return method == "GET" ? Page(path) : Message(405, "Method Not Allowed");

    const auto token = query.find("api_token");
    if (token == query.end() || token->second != apiKey_)
        return Message(401, "Unauthenticated.");

    if (path == kNotificationsPath)
        return method == "GET" ? Notifications() : Message(405, "Method Not Allowed");
    // The length check stops prefix and suffix from sharing a slash:
    // "/api/v1/user/notification/read" has 30 characters, not more than 26 + 5. With id 101 the
    // path has 34, which leaves 3 for the id.
    if (path.rfind(kNotificationPrefix, 0) == 0 &&
        path.size() > std::string(kNotificationPrefix).size() + std::string(kReadSuffix).size() &&
        path.ends_with(kReadSuffix)) {
        const std::size_t idStart = std::string(kNotificationPrefix).size();
        const std::string id =
            PercentDecoded(path.substr(idStart, path.size() - idStart - std::string(kReadSuffix).size()));
        return method == "POST" ? MarkRead(id) : Message(405, "Method Not Allowed");
    }
    if (path == kCompaniesPath)
        return method == "GET" ? Companies() : Message(405, "Method Not Allowed");
    if (path == kImportPath)
        return method == "POST" ? Import(query, request) : Message(405, "Method Not Allowed");
    return Message(404, "Not Found");
}

SandboxAnswer SandboxService::Notifications() const {
    json::array items;
    for (const auto& notification : unread_)
        items.push_back(NotificationJson(notification));
    // Counted before items is moved into the answer.
    const auto count = static_cast<std::int64_t>(items.size());
    return JsonAnswer(200,
                      json::object{{"data", std::move(items)}, {"meta", json::object{{"unread", count}}}});
}

// Compares ids as text, so "0101" does not find 101. The notification leaves the unread list, so a
// repeated call gives 404.
SandboxAnswer SandboxService::MarkRead(const std::string& id) {
    const auto found = std::find_if(unread_.begin(), unread_.end(), [&](const auto& notification) {
        return std::to_string(notification.id) == id;
    });
    if (found == unread_.end())
        return Message(404, "Benachrichtigung nicht gefunden.");
    // Built before the erase, which invalidates found.
    json::object read = NotificationJson(*found);
    read["read_at"] = "2024-05-14 10:00:00";
    unread_.erase(found);
    markedRead_.push_back(id);
    return JsonAnswer(200, json::object{{"data", std::move(read)}});
}

SandboxAnswer SandboxService::Companies() const {
    json::array items;
    for (const auto& company : SeededCompanies())
        items.push_back(json::object{{"id", company.id}, {"name", company.name}});
    return JsonAnswer(200, json::object{{"data", std::move(items)}});
}

// Checks company, file type and file in that order and answers 422 at the first that fails, before
// any state changes.
SandboxAnswer SandboxService::Import(const std::map<std::string, std::string>& query,
                                     const SandboxRequest& request) {
    const auto companyId = query.find("company_id");
    const auto companies = SeededCompanies();
    // A match also proves that company_id was given, which the later use of companyId->second
    // depends on.
    const auto company = std::find_if(companies.begin(), companies.end(), [&](const auto& known) {
        return companyId != query.end() && std::to_string(known.id) == companyId->second;
    });
    if (company == companies.end())
        return JsonAnswer(422, json::object{{"message", "Die gewählte Firma ist ungültig."},
                                            {"errors", json::object{{"company", json::array{"ungültig"}}}}});
    const auto fileType = query.find("file_type");
    if (fileType == query.end() || fileType->second != kFileType)
        return Message(422, "Unbekannter Dateityp.");

    const auto parts = ParseMultipart(request.contentType, request.body);
    const auto file =
        std::find_if(parts.begin(), parts.end(), [](const auto& part) { return part.name == "file"; });
    if (file == parts.end())
        return Message(422, "Es wurde keine Datei übertragen.");

    SandboxUpload upload;
    // The number is used up even if the write fails, so project numbers can have gaps.
    upload.projectId = nextProjectId_++;
    upload.companyId = companyId->second;
    upload.fileName = file->fileName;
    upload.content = file->content;
    // The number keeps uploads of the same name apart, as in "501-Lager_Nord.xml". Only the name
    // on disk is cleaned; upload.fileName stays as sent.
    upload.storedAt = uploadFolder_ / (std::to_string(upload.projectId) + "-" + SafeFileName(file->fileName));
    // This error is not examined: without the folder the stream cannot open, and the flush check
    // reports it.
    std::error_code error;
    std::filesystem::create_directories(uploadFolder_, error);
    std::ofstream stored(upload.storedAt, std::ios::binary);
    stored.write(upload.content.data(), static_cast<std::streamsize>(upload.content.size()));
    // Flushing brings out write errors still hidden by buffering. On failure nothing is added to
    // uploads_.
    if (!stored.flush())
        return Message(500, "Die Datei konnte nicht gespeichert werden.");

    const std::string self = Link("/projects/" + std::to_string(upload.projectId));
    json::object answer{{"id", upload.projectId},
                        {"company_id", company->id},
                        {"name", SafeFileName(file->fileName)},
                        {"file_type", kFileType},
                        {"links", json::object{{"web", json::object{{"self", self}}}}}};
    uploads_.push_back(std::move(upload));
    return JsonAnswer(201, answer);
}

SandboxAnswer SandboxService::Page(const std::string& path) const {
    std::string page = kPageTemplate;
    std::string shown;
    // Characters with a meaning in HTML become underscores, so the path appears as text. It
    // arrives undecoded, so "%3C" is shown as it stands.
    for (const char c : path)
        shown += (c == '<' || c == '>' || c == '&' || c == '"') ? '_' : c;
    page.replace(page.find("%PATH%"), 6, shown);
    return {200, "text/html; charset=utf-8", page};
}

// Returns a copy made under the lock, so the caller can go through it while requests change the
// original. The other getters do the same.
std::vector<SandboxNotification> SandboxService::Unread() const {
    std::lock_guard lock(mutex_);
    return unread_;
}

std::vector<std::string> SandboxService::MarkedRead() const {
    std::lock_guard lock(mutex_);
    return markedRead_;
}

std::vector<SandboxUpload> SandboxService::Uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

std::vector<SandboxServed> SandboxService::Served() const {
    std::lock_guard lock(mutex_);
    return served_;
}

} // namespace sandbox
