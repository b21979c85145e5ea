#pragma once

#include <string>

namespace platform {
class ProcessLauncher;
}

// The file side of moving an installer-named executable to its key-free name.
namespace relocation {

// Copies the running executable to the target path, overwriting what is there, and starts
// the copy with "-i" and the running executable's path, so that the copy deletes the old
// file later (the path travels as platform::RelocatedCopyStart says). False when the copy
// or its start failed; nothing is started after a failed copy, and a copy that could not
// be started is removed again.
bool MoveToKeyFreeName(const std::string& runningPath, const std::string& targetPath,
                       platform::ProcessLauncher& launcher);

// Deletes the file left behind by a relocation. A missing file or a folder is passed
// over, and a failed deletion is not reported: the file merely stays.
void DeleteLeftover(const std::string& path);

} // namespace relocation
