#include "platform/posix/InstanceFolder.h"

#include "platform/posix/PosixFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace platform::posix {

namespace fs = std::filesystem;

namespace {

// The mask drops the file type bits: 040755 becomes "0755".
std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A host name as a file name's part: the letters a host name may hold, nothing else.
std::string HostPart() {
    // The spare zero byte ends the name even if gethostname cuts it short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !*name)
        return "localhost";
    std::string part;
    for (const char* c = name; *c && part.size() < 64; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '-' || *c == '.' || *c == '_';
        part += plain ? *c : '_';
    }
    return part;
}

} // namespace

// Returns the reason for refusing the folder, or an empty text when it passes. lstat looks at a
// link itself, not at its target.
std::string WhyUnsafe(const fs::path& folder) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        return FailureText(folder, errno);
    // The refusals below come from no failed call, so no older error may linger in errno.
    errno = 0;
    if (S_ISLNK(info.st_mode))
        return folder.string() + ": is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return folder.string() + ": is not a folder";
    if (info.st_uid != getuid())
        return folder.string() + ": belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // 0750 leaves 050 and is refused; 0700 passes.
    if ((info.st_mode & 077) != 0)
        return folder.string() + ": others may enter it (mode " + OctalMode(info.st_mode) + ")";
    return {};
}

InstanceFolderChoice ChooseInstanceFolder(const fs::path& stateHome, bool create) {
    if (!stateHome.is_absolute())
        return {{}, "no state folder (neither XDG_STATE_HOME nor HOME names one)"};
    const fs::path folder = stateHome / "taskvale-zaza";
    if (create && !CreateFolders(folder.parent_path(), 0700))
        return {{}, FailureText(folder.parent_path(), errno)};
    // mkdir never follows a symbolic link at the name, and never touches what is there.
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, FailureText(folder, errno)};
    if (std::string failure = WhyUnsafe(folder); !failure.empty())
        return {{}, std::move(failure)};
    return {folder, {}};
}

InstanceFolderChoice InstanceFolder(bool create) {
    return ChooseInstanceFolder(StateHome(), create);
}

std::string InstanceLockName() {
    return "instance-" + HostPart() + ".lock";
}

std::string InstanceSocketName() {
    return "instance-" + HostPart() + ".socket";
}

} // namespace platform::posix
