#include "shell/ExecutableRelocation.h"

#include "platform/ProcessLauncher.h"
#include "platform/RelocatedCopyStart.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <system_error>

namespace relocation {

namespace {

using platform::Utf8Path;

bool IsExistingFile(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(Utf8Path(path), ignored);
}

} // namespace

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

void DeleteLeftover(const std::string& path) {
    if (!IsExistingFile(path))
        return;
    std::error_code ignored;
    std::filesystem::remove(Utf8Path(path), ignored);
}

} // namespace relocation
