#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Writes all of `contents`, going on after an interrupted write; false with errno set when a
// write failed.
bool WriteAll(int fd, std::string_view contents);

// $HOME, or the user's entry in the password database when it is unset or empty.
std::filesystem::path HomeFolder();

// The XDG base folders; empty when neither the variable nor a home folder is known.
std::filesystem::path ConfigHome();
std::filesystem::path DataHome();
std::filesystem::path StateHome();

// Creates the missing folders on the way to `folder`, each with `mode`.
bool CreateFolders(const std::filesystem::path& folder, mode_t mode);

// "<path>: <the system's text for error>", for messages that say what failed.
std::string FailureText(const std::filesystem::path& path, int error);

// One version of a file: a rewrite in place changes its size or times, a replacement its
// identity. `type` holds the S_IFMT bits.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    mode_t type = 0;
    bool operator==(const FileVersion&) const = default;
};
// The version of what `path` names now, links followed; nothing when it is missing or
// cannot be asked (errno tells why).
std::optional<FileVersion> VersionOf(const std::filesystem::path& path);

enum class ReadOutcome { Read, Missing, TooLarge, NotAFile, Failed };
// Reads a regular file, links followed. Anything else (a folder, a FIFO, a device) is
// NotAFile and is never read from, and nothing here waits for a FIFO's other end. A file
// longer than maxSize is not read (TooLarge). On Failed, errno tells why. `version`, when
// given, receives what was opened (for NotAFile, at least its type).
ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::string& contents, std::size_t maxSize,
                          FileVersion* version = nullptr);

// "<path>: <why>" for something that is not a regular file, by its type.
std::string NotAFileText(const std::filesystem::path& path, mode_t type);

// What a chain of symbolic links starting at `path` ends in: `path` itself when it is no
// link, or the name a dangling link points to. Nothing for a loop or an unreadable link
// (errno tells why).
std::optional<std::filesystem::path> FinalTarget(const std::filesystem::path& path);

// Replaces `path` so that a reader sees either the old or the new file, never a part,
// also after a crash. `beforeReplacing`, when given, is asked right before the new file
// takes the name and may still call it off (false). On failure, errno tells why.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode,
                         const std::function<bool()>& beforeReplacing = {});

// An exclusive lock on a folder (flock), for a read, change and write of a file in it that
// others must not interleave with. Waits for another holder up to a bound, then gives up
// with errno EWOULDBLOCK.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return held_; }

private:
    FileDescriptor fd_;
    bool held_ = false;
};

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
