#pragma once

#include <filesystem>
#include <string>

namespace platform::posix {

// The per-user folder of the tray program's lock: "taskvale-zaza" in the user's state folder
// ($XDG_STATE_HOME, normally unset: ".local/state" in the home folder), beside the diagnostics
// log, whatever the environment says of runtime folders, so that every start with one home folder
// finds the same lock. A profile of its own (XDG_STATE_HOME elsewhere, as the demo sets it) has a
// lock of its own. Only a real folder of the user's own that no one else may enter is taken;
// anything else there is refused.
struct InstanceFolderChoice {
    std::filesystem::path folder; // empty when refused or, without `create`, missing
    std::string failure;          // why, when `folder` is empty
};

// `stateHome` is the user's state folder; with `create`, the missing folders are made.
InstanceFolderChoice ChooseInstanceFolder(const std::filesystem::path& stateHome, bool create);

// The choice for this process: $XDG_STATE_HOME when it names an absolute folder, else
// ".local/state" in its home folder ($HOME, or the password database's).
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
