#pragma once

#include <string>

namespace platform {

// Deletes the file at `path` (UTF-8) only when it is a copy of `original`: a regular file of its
// own, not a symbolic link or another name of `original` itself, with exactly its bytes. What is
// deleted is the very file that was compared, even when the name changes meanwhile. True when
// it was deleted.
bool DeleteIdenticalCopy(const std::string& path, const std::string& original);

} // namespace platform
