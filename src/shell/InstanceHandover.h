#pragma once

#include <optional>

namespace platform {
class CommandLine;
class Desktop;
class ProgramInstance;
} // namespace platform

// One tray program per user session. A start takes the session's lock and becomes the tray
// program, or hands over to the one that holds it (which shows its settings page) and ends.
// A run with "tevraxml" always runs beside it; the relocated copy (option "i") waits for the
// one it replaces. When the running program does not take the hand-over, the user is told so
// instead of this start ending unseen. The exit status when this process is to end; nothing
// when it goes on as the tray program.
std::optional<int> HandOverToRunningCopy(platform::ProgramInstance& instance,
                                         const platform::CommandLine& commandLine,
                                         platform::Desktop& desktop);

// The exit status of a start whose running program did not answer.
inline constexpr int kRunningCopyDoesNotAnswer = 1;
