#pragma once

#include <filesystem>
#include <string>

namespace platform::posix {

// The per-user folder of the tray program's lock and socket: "taskvale-zaza" in the
// runtime folder when that is a folder of the user's own that no one else may enter,
// otherwise "taskvale-zaza-<uid>" in the shared fallback folder (/tmp). A folder that
// others could have made or may enter is refused.
struct InstanceFolderChoice {
    std::filesystem::path folder; // empty when refused or, without `create`, missing
    std::string failure;          // why, when `folder` is empty
};

// `runtimeFolder` is $XDG_RUNTIME_DIR (empty or null when unset). With `create`, a
// missing folder is made.
InstanceFolderChoice ChooseInstanceFolder(const char* runtimeFolder,
                                          const std::filesystem::path& fallbackBase, bool create);

// The choice for this process: $XDG_RUNTIME_DIR and /tmp.
InstanceFolderChoice InstanceFolder(bool create);

inline constexpr const char* kInstanceLockFile = "instance.lock";
inline constexpr const char* kInstanceSocketFile = "instance.socket";

} // namespace platform::posix
