#pragma once

#include <string>
#include <string_view>

namespace platform {

// The program's memory holds the API key. This keeps it out of crash dumps and away from the
// user's other processes as far as the system lets a program, and is called first thing:
// Linux: the process is not dumpable (no core file, no ptrace, no /proc/PID/mem or environ for
// other processes of the user) and its core size limit is 0;
// Windows: Windows Error Reporting collects no heap for the program's reports.
void KeepOutOfCrashDumps();

// Windows: leaves the program at `executablePath` out of Windows Error Reporting for this user.
// The system records the file's name, so a name that carries the key is never given here.
// Linux: KeepOutOfCrashDumps did all.
void ExcludeFromErrorReports(const std::string& executablePath);

// Overwrites each occurrence of `secret` in the program's arguments, in the memory from which
// the system shows them to every local user (Linux: /proc/PID/cmdline, and the process's name),
// with "*" of the same length. The arguments must have been read before. Windows keeps no such
// copy for others; command lines there are recorded at the start, which no program can undo.
void HideFromCommandLine(int argc, char** argv, std::string_view secret);

} // namespace platform
