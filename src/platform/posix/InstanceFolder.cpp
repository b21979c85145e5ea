#include "platform/posix/InstanceFolder.h"

#include "platform/posix/PosixFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::posix {

namespace fs = std::filesystem;

namespace {

std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Empty when `folder` is a real folder (no symbolic link) of this user that no one else
// may enter; otherwise why not. errno is ENOENT after a missing folder.
std::string WhyUnsafe(const fs::path& folder) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        return FailureText(folder, errno);
    errno = 0;
    if (S_ISLNK(info.st_mode))
        return folder.string() + ": is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return folder.string() + ": is not a folder";
    if (info.st_uid != getuid())
        return folder.string() + ": belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & 077) != 0)
        return folder.string() + ": others may enter it (mode " + OctalMode(info.st_mode) + ")";
    return {};
}

InstanceFolderChoice Checked(const fs::path& folder, bool create) {
    // mkdir never follows a symbolic link at the name, and never touches what is there.
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, FailureText(folder, errno)};
    if (std::string failure = WhyUnsafe(folder); !failure.empty())
        return {{}, std::move(failure)};
    return {folder, {}};
}

} // namespace

InstanceFolderChoice ChooseInstanceFolder(const char* runtimeFolder, const fs::path& fallbackBase,
                                          bool create) {
    if (runtimeFolder && *runtimeFolder == '/' && WhyUnsafe(runtimeFolder).empty())
        return Checked(fs::path(runtimeFolder) / "taskvale-zaza", create);
    return Checked(fallbackBase / ("taskvale-zaza-" + std::to_string(getuid())), create);
}

InstanceFolderChoice InstanceFolder(bool create) {
    return ChooseInstanceFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", create);
}

} // namespace platform::posix
