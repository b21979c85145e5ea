#include "platform/TrayHost.h"

namespace platform {

// The Windows notification area reports double clicks itself.
TrayHost TrayHostFor(const std::string&) {
    return TrayHost::Classic;
}

} // namespace platform
