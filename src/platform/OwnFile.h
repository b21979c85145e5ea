#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A file that the program keeps for itself (its diagnostics log), opened so that nothing put in
// its place can redirect or stop the program: a link at its name is not followed, a FIFO or a
// device never makes the open wait, and only a regular file of the user stays open. On Linux
// that is a file owned by the user with no other name; on Windows a file on a disk that is no
// reparse point (the folder's permissions, %LOCALAPPDATA%'s, keep others out).
class OwnFile {
public:
    enum class Opened { Yes, NotAFileOfTheUser, Failed };

    OwnFile() = default;
    ~OwnFile();
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;

    // Opens `path` for appending, made readable by its user alone when new. Anything but Yes
    // leaves the file closed, with `problem` saying what stands there or why it failed.
    Opened OpenForAppending(const std::string& path, std::string& problem);
    Opened OpenForReading(const std::string& path, std::string& problem);
    bool IsOpen() const { return handle_ != kClosed; }
    void Close();

    // The size now; 0 when it cannot be asked.
    std::uintmax_t Size() const;
    // Writes all of `bytes` at the end; false when that failed.
    bool Append(std::string_view bytes);
    // At most `limit` bytes from the file's start; nothing when reading failed.
    std::optional<std::string> ReadUpTo(std::uintmax_t limit);

private:
    static constexpr std::intptr_t kClosed = -1;
    // A file descriptor, or a HANDLE on Windows.
    std::intptr_t handle_ = kClosed;
};

// Renames what stands at `path`, a link or a FIFO too, without following it, to `path` +
// ".set-aside" (or ".set-aside.1", ... when that is taken): the new path, or nothing when it
// could not be moved.
std::optional<std::string> SetAside(const std::string& path);

} // namespace platform
