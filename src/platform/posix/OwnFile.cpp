#include "platform/OwnFile.h"

#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// What stands at a name instead of a regular file of the user's own.
std::string WhatItIs(const struct stat& info) {
    switch (info.st_mode & S_IFMT) {
    case S_IFREG:
        if (info.st_uid != geteuid())
            return "a file of another user";
        return "a file with more than one name (a hard link)";
    case S_IFLNK:
        return "a symbolic link";
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
        return "a device";
    case S_IFSOCK:
        return "a socket";
    default:
        return "not a regular file";
    }
}

bool OfTheUser(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

// Without O_NOFOLLOW's ELOOP and O_NONBLOCK's ENXIO (a FIFO without a reader) telling which,
// a failed open says what stands there by the name itself, links not followed.
OwnFile::Opened Refused(const std::string& path, std::string& problem) {
    const int openError = errno;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && !OfTheUser(info)) {
        problem = WhatItIs(info);
        return OwnFile::Opened::NotAFileOfTheUser;
    }
    problem = std::strerror(openError);
    return OwnFile::Opened::Failed;
}

// Opens `path` with `flags`, never following a link and never waiting, and keeps the descriptor
// only when it is a regular file of the user's.
OwnFile::Opened Open(const std::string& path, int flags, std::intptr_t& handle, std::string& problem) {
    posix::FileDescriptor fd(
        open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd.IsOpen())
        return Refused(path, problem);
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) {
        problem = std::strerror(errno);
        return OwnFile::Opened::Failed;
    }
    if (!OfTheUser(info)) {
        problem = WhatItIs(info);
        return OwnFile::Opened::NotAFileOfTheUser;
    }
    if ((flags & O_CREAT) && (info.st_mode & 07777) != 0600)
        fchmod(fd.Get(), 0600);
    handle = fd.Release();
    return OwnFile::Opened::Yes;
}

} // namespace

OwnFile::~OwnFile() {
    Close();
}

void OwnFile::Close() {
    if (IsOpen())
        close(static_cast<int>(handle_));
    handle_ = kClosed;
}

OwnFile::Opened OwnFile::OpenForAppending(const std::string& path, std::string& problem) {
    Close();
    return Open(path, O_WRONLY | O_APPEND | O_CREAT, handle_, problem);
}

OwnFile::Opened OwnFile::OpenForReading(const std::string& path, std::string& problem) {
    Close();
    return Open(path, O_RDONLY, handle_, problem);
}

std::uintmax_t OwnFile::Size() const {
    struct stat info {};
    if (!IsOpen() || fstat(static_cast<int>(handle_), &info) != 0)
        return 0;
    return static_cast<std::uintmax_t>(info.st_size);
}

bool OwnFile::Append(std::string_view bytes) {
    return IsOpen() && posix::WriteAll(static_cast<int>(handle_), bytes);
}

std::optional<std::string> OwnFile::ReadUpTo(std::uintmax_t limit) {
    if (!IsOpen())
        return std::nullopt;
    std::string contents;
    char buffer[65536];
    while (contents.size() < limit) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - contents.size()));
        const ssize_t got = read(static_cast<int>(handle_), buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return contents;
}

std::optional<std::string> SetAside(const std::string& path) {
    const auto aside = posix::MoveAside(path, ".set-aside");
    if (!aside)
        return std::nullopt;
    return aside->string();
}

} // namespace platform
