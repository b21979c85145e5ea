#include "shell/DiagnosticsLogFile.h"

#include "platform/Utf8Path.h"
#include "service/ServiceAddress.h"

#include <algorithm>
#include <ctime>

namespace fs = std::filesystem;

namespace {

// A shorter secret would match ordinary words ("poll"), and striking them would show where
// it stands.
constexpr std::size_t kShortestSecret = 8;

std::string TimeText(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains `what` cannot
    // loop forever.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Control characters would break the one-line-per-event form.
std::string OneLine(std::string_view line, std::size_t limit) {
    std::string text(line.substr(0, limit));
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; },
        '?');
    return text;
}

} // namespace

DiagnosticsLogFile::DiagnosticsLogFile(fs::path folder) : DiagnosticsLogFile(std::move(folder), Limits{}) {}

DiagnosticsLogFile::DiagnosticsLogFile(fs::path folder, Limits limits, Clock clock)
    : folder_(std::move(folder)), limits_(limits), clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
    // At least one file is kept, so the numbers computed in Files and Rotate do not fall below
    // what they expect.
    limits_.files = std::max(limits_.files, 1);
}

DiagnosticsLogFile::~DiagnosticsLogFile() = default;

fs::path DiagnosticsLogFile::FileNumber(int number) const {
    return folder_ / (number == 0 ? std::string("taskvale-zaza.log")
                                  : "taskvale-zaza." + std::to_string(number) + ".log");
}

std::vector<fs::path> DiagnosticsLogFile::Files() const {
    std::vector<fs::path> files;
    for (int number = limits_.files - 1; number >= 0; --number) {
        std::error_code ignored;
        if (fs::is_regular_file(fs::symlink_status(FileNumber(number), ignored)))
            files.push_back(FileNumber(number));
    }
    return files;
}

std::optional<std::string> DiagnosticsLogFile::ReadLogFile(const fs::path& file, std::uintmax_t limit) {
    platform::OwnFile opened;
    std::string problem;
    if (opened.OpenForReading(platform::PathText(file), problem) != platform::OwnFile::Opened::Yes)
        return std::nullopt;
    return opened.ReadUpTo(limit);
}

bool DiagnosticsLogFile::Open() {
    if (file_.IsOpen())
        return true;
    if (failed_ || folder_.empty())
        return false;
    std::error_code error;
    fs::create_directories(folder_, error);
    fs::permissions(folder_, fs::perms::owner_all, error);
    const std::string path = platform::PathText(FileNumber(0));
    std::string problem;
    platform::OwnFile::Opened opened = file_.OpenForAppending(path, problem);
    if (opened == platform::OwnFile::Opened::NotAFileOfTheUser) {
        // Whatever took the log's place goes aside once, and the log starts afresh.
        const auto aside = platform::SetAside(path);
        if (aside) {
            setAside_ = "diagnostics log: " + platform::PathText(FileNumber(0).filename()) + " was " +
                        problem + ", not a regular file of the user; set aside as " +
                        platform::PathText(platform::Utf8Path(*aside).filename());
            opened = file_.OpenForAppending(path, problem);
        }
    }
    if (opened != platform::OwnFile::Opened::Yes) {
        failed_ = true;
        return false;
    }
    size_ = file_.Size();
    return true;
}

void DiagnosticsLogFile::Rotate() {
    file_.Close();
    std::error_code ignored;
    fs::remove(FileNumber(limits_.files - 1), ignored);
    for (int number = limits_.files - 2; number >= 0; --number)
        fs::rename(FileNumber(number), FileNumber(number + 1), ignored);
    // With a single file, the full one simply starts again.
    fs::remove(FileNumber(0), ignored);
}

std::string DiagnosticsLogFile::Redacted(std::string line) const {
    for (const std::string& secret : secrets_)
        ReplaceAll(line, secret, "***");
    return line;
}

void DiagnosticsLogFile::KeepOut(const std::string& secret) {
    if (secret.size() < kShortestSecret)
        return;
    std::lock_guard lock(mutex_);
    // A secret may also appear inside an address, so its percent-encoded form is masked too; where
    // both forms are equal, only one is stored.
    for (const std::string& form : {secret, Projectapi::PercentEncode(secret)})
        if (std::find(secrets_.begin(), secrets_.end(), form) == secrets_.end())
            secrets_.push_back(form);
    // The longest first, so that a secret inside another is not left half.
    std::sort(secrets_.begin(), secrets_.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

void DiagnosticsLogFile::Write(std::string_view line) {
    std::lock_guard lock(mutex_);
    const std::string time = TimeText(clock_());
    const std::string text = time + " " + OneLine(Redacted(std::string(line)), limits_.lineBytes) + "\n";
    if (!Open())
        return;
    if (size_ > 0 && size_ + text.size() > limits_.fileBytes) {
        Rotate();
        if (!Open())
            return;
    }
    const std::string note =
        setAside_.empty() ? std::string() : time + " " + OneLine(setAside_, limits_.lineBytes) + "\n";
    if (!file_.Append(note + text)) {
        file_.Close();
        failed_ = true;
        return;
    }
    setAside_.clear();
    size_ += note.size() + text.size();
}
