#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace platform::posix {

namespace fs = std::filesystem;

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

namespace {

// The XDG rules: an unset, empty or relative variable falls back to the home default.
fs::path BaseFolder(const char* variable, const char* homeDefault) {
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    const fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / homeDefault;
}

void SyncFolder(const fs::path& folder) {
    const FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        fsync(fd.Get());
}

// False with errno set, ENOTDIR for something else than a folder.
bool IsFolder(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    errno = ENOTDIR;
    return false;
}

// Keeps errno across clean-up calls, so that a caller learns the first failure's cause.
class KeptErrno {
public:
    ~KeptErrno() { errno = saved_; }

private:
    int saved_ = errno;
};

// Hidden and without the final extension, so no reader of the folder takes it up.
std::string TemporaryPrefix(const fs::path& path) {
    return "." + path.filename().string() + ".";
}

// How long a writer may take from making its temporary file to locking it.
constexpr std::time_t kNewTemporaryFileSeconds = 10;

// mkostemp's six letters and digits after the prefix.
bool IsTemporaryName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A complete, synced temporary file beside its target, locked for as long as it exists
// under its temporary name: the lock tells RemoveStaleTemporaryFiles that its writer
// lives. Removed on destruction unless Keep() was called after it was renamed or linked.
class TemporarySibling {
public:
    TemporarySibling(const fs::path& target, std::string_view contents, mode_t mode)
        : name_((target.parent_path() / TemporaryPrefix(target)).string() + "XXXXXX"),
          fd_(mkostemp(name_.data(), O_CLOEXEC)) {
        complete_ = fd_.IsOpen() && flock(fd_.Get(), LOCK_EX) == 0 && fchmod(fd_.Get(), mode) == 0 &&
                    WriteAll(fd_.Get(), contents) && fsync(fd_.Get()) == 0;
    }
    // Unlinked before the descriptor closes, so that the lock covers it to the end.
    ~TemporarySibling() {
        const KeptErrno kept;
        if (fd_.IsOpen() && !kept_)
            unlink(name_.c_str());
    }
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;

    bool Complete() const { return complete_; }
    const char* Name() const { return name_.c_str(); }
    void Keep() { kept_ = true; }

private:
    std::string name_;
    FileDescriptor fd_;
    bool complete_ = false;
    bool kept_ = false;
};

FileVersion VersionOfStatus(const struct stat& info) {
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return {static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim),
            static_cast<mode_t>(info.st_mode & S_IFMT)};
}

// A save takes milliseconds; a holder that keeps the lock this long is stuck.
constexpr std::chrono::seconds kLongestLockWait{10};

} // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        close(fd_);
}

fs::path ConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

fs::path DataHome() {
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

fs::path StateHome() {
    return BaseFolder("XDG_STATE_HOME", ".local/state");
}

bool CreateFolders(const fs::path& folder, mode_t mode) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), mode) == 0 || errno != EEXIST)
            continue;
        if (!IsFolder(partial))
            return false;
    }
    return IsFolder(folder);
}

std::string FailureText(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

std::optional<FileVersion> VersionOf(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return VersionOfStatus(info);
}

ReadOutcome ReadWholeFile(const fs::path& path, std::string& contents, std::size_t maxSize,
                          FileVersion* version) {
    contents.clear();
    // Not blocking: a FIFO in the file's place would wait for a writer for ever.
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsOpen())
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0)
        return ReadOutcome::Failed;
    if (version)
        *version = VersionOfStatus(info);
    if (!S_ISREG(info.st_mode))
        return ReadOutcome::NotAFile;
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize)
        return ReadOutcome::TooLarge;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd.Get(), buffer, std::min(sizeof buffer, maxSize + 1 - contents.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? ReadOutcome::Read : ReadOutcome::Failed;
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > maxSize) {
            contents.clear();
            return ReadOutcome::TooLarge;
        }
    }
}

std::string NotAFileText(const fs::path& path, mode_t type) {
    switch (type & S_IFMT) {
    case S_IFDIR:
        return FailureText(path, EISDIR);
    case S_IFIFO:
        return path.string() + ": is a FIFO, not a regular file";
    case S_IFCHR:
    case S_IFBLK:
        return path.string() + ": is a device, not a regular file";
    case S_IFSOCK:
        return path.string() + ": is a socket, not a regular file";
    default:
        return path.string() + ": is not a regular file";
    }
}

std::optional<fs::path> FinalTarget(const fs::path& path) {
    fs::path current = path;
    // As many links as the system itself follows before it gives up with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0)
            return errno == ENOENT ? std::optional(current) : std::nullopt;
        if (!S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        const fs::path next(std::string(target, static_cast<std::size_t>(length)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

bool WriteFileAtomically(const fs::path& path, std::string_view contents, mode_t mode,
                         const std::function<bool()>& beforeReplacing) {
    TemporarySibling temporary(path, contents, mode);
    if (!temporary.Complete())
        return false;
    if (beforeReplacing && !beforeReplacing()) {
        errno = EAGAIN;
        return false;
    }
    // Renamed while still locked, so that no clean-up takes it for a leftover.
    if (rename(temporary.Name(), path.c_str()) != 0)
        return false;
    temporary.Keep();
    SyncFolder(path.parent_path());
    return true;
}

CreateOutcome CreateFileOnce(const fs::path& path, std::string_view contents, mode_t mode) {
    TemporarySibling temporary(path, contents, mode);
    if (!temporary.Complete())
        return CreateOutcome::Failed;
    // link() never replaces: of two processes racing here, exactly one wins.
    if (link(temporary.Name(), path.c_str()) == 0) {
        SyncFolder(path.parent_path());
        return CreateOutcome::Created;
    }
    return errno == EEXIST ? CreateOutcome::AlreadyThere : CreateOutcome::Failed;
}

void RemoveStaleTemporaryFiles(const fs::path& path) {
    const std::string prefix = TemporaryPrefix(path);
    std::error_code error;
    for (fs::directory_iterator entry(path.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path candidate = entry->path();
        if (!IsTemporaryName(candidate.filename().string(), prefix))
            continue;
        const FileDescriptor fd(open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat opened {};
        struct stat named {};
        // Unlocked means its writer is gone, unless the file was made a moment ago and its
        // writer is about to lock it. The name must still be the file locked here.
        if (fd.IsOpen() && fstat(fd.Get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_mtime < std::time(nullptr) - kNewTemporaryFileSeconds &&
            flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && lstat(candidate.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            unlink(candidate.c_str());
    }
}

FolderLock::FolderLock(const fs::path& folder)
    : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_.IsOpen())
        return;
    // A holder that hangs must not hang this process too.
    const auto deadline = std::chrono::steady_clock::now() + kLongestLockWait;
    for (;;) {
        if (flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<fs::path> MoveAside(const fs::path& file, std::string_view suffix) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fs::path aside = file;
        aside += std::string(suffix) + (attempt == 0 ? std::string() : "." + std::to_string(attempt));
        // Never over an older file of that name.
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without that rename: a link never replaces either.
            if (link(file.c_str(), aside.c_str()) == 0) {
                if (unlink(file.c_str()) == 0)
                    return aside;
                const KeptErrno kept;
                unlink(aside.c_str());
                return std::nullopt;
            }
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace platform::posix
