/*
 * Carries a rename across two processes: the old one copies its file and launches the copy, and
 * the new one removes the old file once it is given that path. File errors arrive as error codes
 * here, so a failed copy ends in a plain false.
 */
#include "shell/ExecutableRelocation.h"

#include "platform/IdenticalCopy.h"
#include "platform/ProcessLauncher.h"
#include "platform/RelocatedCopyStart.h"
#include "platform/Utf8Path.h"
#include "service/Projectapi.h"

#include <filesystem>
#include <system_error>

namespace relocation {

using platform::Utf8Path;

bool MoveToKeyFreeName(const std::string& runningPath, const std::string& targetPath,
                       platform::ProcessLauncher& launcher) {
    std::error_code error;
    std::filesystem::copy_file(Utf8Path(runningPath), Utf8Path(targetPath),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return false;
    const platform::CopyStart start = platform::RelocatedCopyStart(runningPath);
    if (launcher.StartDetached(targetPath, start.arguments, start.environment))
        return true;
    // Nothing would ever start or remove it; the next save makes it anew.
    std::filesystem::remove(Utf8Path(targetPath), error);
    return false;
}

void DeleteLeftover(const std::string& path, const std::string& runningPath) {
    // A name without a key is left alone, so the program under its key-free name is not deleted.
    if (path.empty() || !Projectapi::ApiKeyFromFileName(path))
        return;
    platform::DeleteIdenticalCopy(path, runningPath);
}

} // namespace relocation
