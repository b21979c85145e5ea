/*
 * Builds arguments and environment as ProcessLauncher::StartDetached takes them; starts nothing
 * itself.
 */
#include "platform/RelocatedCopyStart.h"

namespace platform {

CopyStart RelocatedCopyStart(const std::string& replacedExecutable) {
    return {{"-i"}, {{kReplacedExecutableVariable, replacedExecutable}}};
}

} // namespace platform
