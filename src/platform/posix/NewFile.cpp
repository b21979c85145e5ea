#include "platform/NewFile.h"

#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool SameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

NewFile::NewFile(std::string target) : target_(std::move(target)), temporary_(target_ + ".XXXXXX") {
    // mkostemp creates with O_EXCL: a name that another user made or linked first is not taken.
    const int fd = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        failure_ = std::strerror(errno);
        if (fd >= 0) {
            unlink(temporary_.c_str());
            close(fd);
        }
        temporary_.clear();
        return;
    }
    handle_ = fd;
}

NewFile::~NewFile() {
    Discard();
    if (IsOpen())
        close(static_cast<int>(handle_));
}

// Removes the temporary name only while it still names this file.
void NewFile::Discard() {
    if (placed_ || temporary_.empty() || !IsOpen())
        return;
    struct stat ours {
    }, named{};
    if (fstat(static_cast<int>(handle_), &ours) == 0 && lstat(temporary_.c_str(), &named) == 0 &&
        SameFile(ours, named))
        unlink(temporary_.c_str());
    temporary_.clear();
}

bool NewFile::Write(std::string_view bytes) {
    if (!IsOpen())
        return false;
    if (posix::WriteAll(static_cast<int>(handle_), bytes))
        return true;
    failure_ = std::strerror(errno);
    return false;
}

NewFile::Placing NewFile::PlaceWithoutReplacing() {
    return Place(false);
}

bool NewFile::PlaceReplacing() {
    return Place(true) == Placing::Placed;
}

NewFile::Placing NewFile::Place(bool replacing) {
    const int fd = static_cast<int>(handle_);
    if (!IsOpen() || placed_)
        return placed_ ? Placing::Placed : Placing::Failed;
    if (fsync(fd) != 0) {
        failure_ = std::strerror(errno);
        return Placing::Failed;
    }
    struct stat ours {};
    fstat(fd, &ours);
    if (replacing) {
        // rename() takes the place of a link at the target, never of what it points to.
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            failure_ = std::strerror(errno);
            return Placing::Failed;
        }
        struct stat named {};
        if (lstat(target_.c_str(), &named) != 0 || !SameFile(ours, named)) {
            failure_ = "another program changed the file while it was written";
            return Placing::Failed;
        }
        placed_ = true;
        return Placing::Placed;
    }
    // The open file itself gets the name, whatever its temporary name names by now; a link
    // never takes the place of anything.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0)
        linked = link(temporary_.c_str(), target_.c_str());
    if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV)) {
        // A file system without hard links (FAT, some network shares): a rename that never
        // replaces.
        linked = renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
        if (linked == 0) {
            placed_ = true;
            return Placing::Placed;
        }
    }
    if (linked != 0) {
        if (errno == EEXIST)
            return Placing::NameTaken;
        failure_ = std::strerror(errno);
        return Placing::Failed;
    }
    Discard();
    placed_ = true;
    return Placing::Placed;
}

} // namespace platform
