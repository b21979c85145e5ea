/*
 * Opens a regular file for reading and remembers its size, modification time, device and inode at
 * that moment. Reads go through the descriptor in handle_, which stays open until the destructor,
 * and the remembered identity later shows whether the file was changed.
 */
#include "ImportFile.h"

#include "ServiceError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Projectapi {

namespace {

template <typename Identity> Identity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

ImportFile::ImportFile(const std::string& path) : path_(path) {
    // Not blocking, so that a FIFO never waits for a writer; only a regular file is read, and
    // for that the flag changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        if (fd >= 0)
            ::close(fd);
        throw ServiceError(FailureKind::EFOpenError, UnableToOpenMessage(path));
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(status.st_size);
    opened_ = IdentityOf<Identity>(status);
}

ImportFile::~ImportFile() {
    ::close(static_cast<int>(handle_));
}

std::string ImportFile::Name() const {
    const auto separator = path_.rfind('/');
    return separator == std::string::npos ? path_ : path_.substr(separator + 1);
}

// The descriptor shows a write into the open file, the path another file put in its place, which
// has a different inode. A failed query counts as changed.
bool ImportFile::ChangedSinceOpened() const {
    struct stat open {};
    struct stat named {};
    return ::fstat(static_cast<int>(handle_), &open) != 0 || ::stat(path_.c_str(), &named) != 0 ||
           IdentityOf<Identity>(open) != opened_ || IdentityOf<Identity>(named) != opened_;
}

// May return fewer bytes than asked for. A read interrupted by a signal is repeated.
std::size_t ImportFile::Read(char* data, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(handle_), data, size);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            throw ServiceError(FailureKind::EReadError, "Unable to read file \"" + path_ + "\"");
    }
}

} // namespace Projectapi
