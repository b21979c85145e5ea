#include "platform/IdenticalCopy.h"

#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

using posix::FileDescriptor;

constexpr std::size_t kPiece = 256 * 1024;

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
bool ReadAt(int fd, char* data, std::size_t size, off_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t count = pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    return true;
}

bool SameBytes(int first, int second, off_t size) {
    std::vector<char> one(kPiece), other(kPiece);
    for (off_t at = 0; at < size; at += static_cast<off_t>(kPiece)) {
        std::size_t gotOne = 0, gotOther = 0;
        if (!ReadAt(first, one.data(), kPiece, at, gotOne) ||
            !ReadAt(second, other.data(), kPiece, at, gotOther) || gotOne != gotOther ||
            std::memcmp(one.data(), other.data(), gotOne) != 0)
            return false;
        if (gotOne < kPiece)
            return at + static_cast<off_t>(gotOne) == size;
    }
    return true;
}

} // namespace

bool DeleteIdenticalCopy(const std::string& path, const std::string& original) {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    const std::filesystem::path folderPath = target.has_parent_path() ? target.parent_path() : ".";
    if (name.empty() || name == "." || name == "..")
        return false;
    // The name is looked up once, in its folder; a link in its place is not followed, and opening
    // a FIFO there does not wait for a writer.
    const FileDescriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return false;
    const FileDescriptor copy(
        openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const FileDescriptor source(open(original.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat copyInfo {};
    struct stat sourceInfo {};
    if (!copy.IsOpen() || !source.IsOpen() || fstat(copy.Get(), &copyInfo) != 0 ||
        fstat(source.Get(), &sourceInfo) != 0 || !S_ISREG(copyInfo.st_mode) || !S_ISREG(sourceInfo.st_mode))
        return false;
    const bool sameFile = copyInfo.st_dev == sourceInfo.st_dev && copyInfo.st_ino == sourceInfo.st_ino;
    if (sameFile || copyInfo.st_size != sourceInfo.st_size ||
        !SameBytes(copy.Get(), source.Get(), copyInfo.st_size))
        return false;
    // Still the file compared under that name: another one put there meanwhile stays.
    struct stat named {};
    if (fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != copyInfo.st_dev || named.st_ino != copyInfo.st_ino)
        return false;
    return unlinkat(folder.Get(), name.c_str(), 0) == 0;
}

} // namespace platform
