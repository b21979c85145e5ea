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

// Deletes the file left behind by a relocation: only a copy of the running program at
// `runningPath` under a name that carries a key, the form the relocation leaves. Whatever else
// the option or the environment names (another file, a link, a folder, the program itself)
// stays, and so does a file that cannot be deleted; nothing is reported.
void DeleteLeftover(const std::string& path, const std::string& runningPath);

} // namespace relocation
