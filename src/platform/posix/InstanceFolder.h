#pragma once

#include <filesystem>
#include <string>

namespace platform::posix {

// The per-user folder of the tray program's lock: ".local/state/taskvale-zaza" in the home
// folder, whatever the environment says of runtime folders, so that every start with one home
// folder finds the same lock. Only a real folder of the user's own that no one else may enter
// is taken; anything else there is refused.
struct InstanceFolderChoice {
    std::filesystem::path folder; // empty when refused or, without `create`, missing
    std::string failure;          // why, when `folder` is empty
};

// `home` is the home folder; with `create`, the missing folders are made.
InstanceFolderChoice ChooseInstanceFolder(const std::filesystem::path& home, bool create);

// The choice for this process: its home folder ($HOME, or the password database's).
InstanceFolderChoice InstanceFolder(bool create);

// The lock's name for this machine: "instance-<host name>.lock", so that a home folder shared by
// several machines keeps one tray program on each.
std::string InstanceLockName();
// The channel's name beside the lock, on this machine.
std::string InstanceSocketName();

// Why `folder` is unsafe for the lock or the channel: empty when it is a real folder (no
// symbolic link) of this user that no one else may enter. errno is ENOENT after a missing one.
std::string WhyUnsafe(const std::filesystem::path& folder);

} // namespace platform::posix
