#pragma once

#include "platform/OwnFile.h"
#include "service/ActivityLog.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The diagnostics log on disk: one line per event, each with its time (UTC), in a folder of
// the user's alone. It is rotated at a bounded size: "taskvale-zaza.log" is written until the
// next line would pass `fileBytes`, then becomes "taskvale-zaza.1.log" (the older ones move up,
// the oldest goes), so the log never holds more than `files` × `fileBytes`.
//
// A line holds fixed texts and values (names, counts, kinds, statuses, paths without their
// query), never text that could carry a secret. As a second line of defence the secrets that
// the program is told of (KeepOut) are struck from any line, plain or percent-encoded, when they
// are long enough (8 characters or more) not to strike ordinary words.
//
// The files are opened without following a link and without waiting (platform/OwnFile.h): what
// stands at the log's name and is not a regular file of the user (a FIFO, a link, a folder) is
// set aside, and the next line written says so. A log that cannot be written is given up
// silently: the program goes on.
class DiagnosticsLogFile : public Projectapi::ActivityLog {
public:
    struct Limits {
        std::uintmax_t fileBytes = 1024 * 1024;
        int files = 3;
        std::size_t lineBytes = 2048;
    };
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit DiagnosticsLogFile(std::filesystem::path folder);
    DiagnosticsLogFile(std::filesystem::path folder, Limits limits, Clock clock = nullptr);
    ~DiagnosticsLogFile() override;
    DiagnosticsLogFile(const DiagnosticsLogFile&) = delete;
    DiagnosticsLogFile& operator=(const DiagnosticsLogFile&) = delete;

    void Write(std::string_view line) override;
    void KeepOut(const std::string& secret);

    const std::filesystem::path& Folder() const { return folder_; }
    // The log's files that exist as regular files, the oldest first.
    std::vector<std::filesystem::path> Files() const;
    // The start of one of them, at most `limit` bytes, read as the log is written (no link
    // followed, nothing waited for); nothing when it is not a regular file of the user.
    static std::optional<std::string> ReadLogFile(const std::filesystem::path& file, std::uintmax_t limit);

private:
    std::filesystem::path FileNumber(int number) const;
    bool Open();
    void Rotate();
    std::string Redacted(std::string line) const;

    std::filesystem::path folder_;
    Limits limits_;
    Clock clock_;
    platform::OwnFile file_;
    std::uintmax_t size_ = 0;
    bool failed_ = false;
    // What was set aside, for the next line that can be written.
    std::string setAside_;
    std::vector<std::string> secrets_;
    mutable std::mutex mutex_;
};
