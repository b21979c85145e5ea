#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform::posix {

namespace fs = std::filesystem;

namespace {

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

// The XDG rules: an unset, empty or relative variable falls back to the home default.
fs::path BaseFolder(const char* variable, const char* homeDefault) {
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    const fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / homeDefault;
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

void SyncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// A complete, synced temporary file beside `path`; empty on failure.
fs::path WriteTemporarySibling(const fs::path& path, std::string_view contents, mode_t mode) {
    // Hidden and without the final extension, so no reader of the folder takes it up.
    std::string name = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool complete = fchmod(fd, mode) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
    if (close(fd) != 0 || !complete) {
        unlink(name.c_str());
        return {};
    }
    return name;
}

} // namespace

fs::path ConfigHome() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

fs::path DataHome() {
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

bool CreateFolders(const fs::path& folder, mode_t mode) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), mode) == 0 || errno != EEXIST)
            continue;
        struct stat info {};
        if (stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

ReadOutcome ReadWholeFile(const fs::path& path, std::string& contents) {
    contents.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            close(fd);
            return got == 0 ? ReadOutcome::Read : ReadOutcome::Failed;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

bool WriteFileAtomically(const fs::path& path, std::string_view contents, mode_t mode) {
    const fs::path temporary = WriteTemporarySibling(path, contents, mode);
    if (temporary.empty())
        return false;
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

CreateOutcome CreateFileOnce(const fs::path& path, std::string_view contents, mode_t mode) {
    const fs::path temporary = WriteTemporarySibling(path, contents, mode);
    if (temporary.empty())
        return CreateOutcome::Failed;
    // link() never replaces: of two processes racing here, exactly one wins.
    const int linked = link(temporary.c_str(), path.c_str());
    const int linkError = errno;
    unlink(temporary.c_str());
    if (linked == 0) {
        SyncFolder(path.parent_path());
        return CreateOutcome::Created;
    }
    return linkError == EEXIST ? CreateOutcome::AlreadyThere : CreateOutcome::Failed;
}

} // namespace platform::posix
