#include "shell/InstanceHandover.h"

#include "platform/CommandLine.h"
#include "platform/Desktop.h"
#include "platform/ProgramInstance.h"

#include <QCoreApplication>
#include <chrono>

namespace {

// The relocated copy starts while the process that started it is still ending.
constexpr std::chrono::seconds kWaitForReplacedCopy{30};

} // namespace

std::optional<int> HandOverToRunningCopy(platform::ProgramInstance& instance,
                                         const platform::CommandLine& commandLine,
                                         platform::Desktop& desktop) {
    using Lock = platform::ProgramInstance::Lock;
    if (commandLine.HasOption("tevraxml"))
        return std::nullopt;
    const auto wait = commandLine.HasOption("i") ? std::chrono::milliseconds(kWaitForReplacedCopy)
                                                 : std::chrono::milliseconds(0);
    if (instance.TakeLock(wait) != Lock::HeldByAnother)
        return std::nullopt; // taken, or to be had by no one: this process is the tray program
    if (platform::AskRunningToShowSettings())
        return 0;
    // A copy that is just ending may not answer; the lock is then free for this one.
    if (instance.TakeLock(std::chrono::milliseconds(0)) != Lock::HeldByAnother)
        return std::nullopt;
    desktop.ShowMessage(
        QCoreApplication::translate("InstanceHandover", "Taskvale-Zaza läuft bereits, antwortet aber nicht.")
            .toStdString());
    return kRunningCopyDoesNotAnswer;
}
