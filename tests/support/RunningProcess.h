#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

// A running process of the given executable, found in /proc: for a process that the
// program under test started by itself, whose id no test was handed.
std::optional<pid_t> ProcessRunning(const std::filesystem::path& executable);

// The process's command line as /proc shows it to every local user: the arguments, each
// followed by a NUL byte.
std::string CommandLineOf(pid_t pid);
