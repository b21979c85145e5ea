#pragma once

#include "service/DiagnosticsLog.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The diagnostics log on disk: one line per event, each with its time (UTC), in a folder of
// the user's alone. It is rotated at a bounded size: "taskvale-zaza.log" is written until the
// next line would pass `fileBytes`, then becomes "taskvale-zaza.1.log" (the older ones move up,
// the oldest goes), so the log never holds more than `files` × `fileBytes`.
//
// Callers write no secret; as a second line of defence, every secret the program holds (the
// API key, a proxy's password) is handed to KeepOut, and no line carries it, plain or
// percent-encoded. A log that cannot be written is given up silently: the program goes on.
class DiagnosticsLogFile : public Projectapi::DiagnosticsLog {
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
    // The log's files that exist, the oldest first.
    std::vector<std::filesystem::path> Files() const;

private:
    std::filesystem::path FileNumber(int number) const;
    bool Open();
    void Rotate();
    std::string Redacted(std::string line) const;

    std::filesystem::path folder_;
    Limits limits_;
    Clock clock_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;
    bool failed_ = false;
    std::vector<std::string> secrets_;
    mutable std::mutex mutex_;
};
