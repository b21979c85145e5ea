#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::posix {

// The XDG base folders; empty when neither the variable nor a home folder is known.
std::filesystem::path ConfigHome();
std::filesystem::path DataHome();

// Creates the missing folders on the way to `folder`, each with `mode`.
bool CreateFolders(const std::filesystem::path& folder, mode_t mode);

enum class ReadOutcome { Read, Missing, Failed };
ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::string& contents);

// Replaces `path` so that a reader sees either the old or the new file, never a part,
// also after a crash.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode);

enum class CreateOutcome { Created, AlreadyThere, Failed };
// Like WriteFileAtomically, but leaves a file that is already there (or that another
// process puts there first) as it is.
CreateOutcome CreateFileOnce(const std::filesystem::path& path, std::string_view contents, mode_t mode);

} // namespace platform::posix
