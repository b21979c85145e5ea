/*
 * Turns every outcome other than Read into nothing, so callers cannot tell a missing file from an
 * oversized one.
 */
#include "platform/RegularFile.h"

#include "platform/posix/PosixFiles.h"

namespace platform {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxSize) {
    std::string contents;
    if (posix::ReadWholeFile(path, contents, maxSize) != posix::ReadOutcome::Read)
        return std::nullopt;
    return contents;
}

} // namespace platform
