/*
 * Resolves the Linux link /proc/self/exe; a failed read gives an empty string.
 */
#include "ExecutablePath.h"

#include <filesystem>

namespace Projectapi {

std::string ExecutablePath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

} // namespace Projectapi
