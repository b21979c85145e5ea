#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The whole content of the regular file at `path` (UTF-8), read while others may read and
// write it. Nothing when it is missing or unreadable, larger than maxSize, or not a regular
// file: a folder, a FIFO or a device is never read from, and opening one never waits.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxSize);

} // namespace platform
