#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::posix {

// A file descriptor that is closed on every way out; negative when the open failed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // The descriptor, no longer closed here.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The XDG base folders; empty when neither the variable nor a home folder is known.
std::filesystem::path ConfigHome();
std::filesystem::path DataHome();

// Creates the missing folders on the way to `folder`, each with `mode`.
bool CreateFolders(const std::filesystem::path& folder, mode_t mode);

// "<path>: <the system's text for error>", for messages that say what failed.
std::string FailureText(const std::filesystem::path& path, int error);

enum class ReadOutcome { Read, Missing, TooLarge, Failed };
// A file longer than maxSize is not read (TooLarge). On Failed, errno tells why.
ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::string& contents, std::size_t maxSize);

// Replaces `path` so that a reader sees either the old or the new file, never a part,
// also after a crash. On failure, errno tells why.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode);

enum class CreateOutcome { Created, AlreadyThere, Failed };
// Like WriteFileAtomically, but leaves a file that is already there (or that another
// process puts there first) as it is.
CreateOutcome CreateFileOnce(const std::filesystem::path& path, std::string_view contents, mode_t mode);

// Removes the temporary siblings of `path` that the two writers above left behind when
// they were killed. A writer holds its temporary file locked until it is renamed, so the
// files of a save still running in another process stay, and so do files made in the
// last few seconds.
void RemoveStaleTemporaryFiles(const std::filesystem::path& path);

// Renames `file` to `file` + suffix (or + suffix + ".1", ".2", ... when that is taken),
// for the user to look at later. The new path, or nothing when the file could not be
// moved (errno tells why; ENOENT when it is gone already).
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string_view suffix);

} // namespace platform::posix
