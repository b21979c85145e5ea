#include "ApiSession.h"

#include <cstdlib>

#ifndef TASKVALE_DEFAULT_SERVICE_URL
#error "TASKVALE_DEFAULT_SERVICE_URL must name the built-in service address"
#endif

namespace Projectapi {

ApiSession::ApiSession() : baseAddress_(ServiceBaseAddress()) {}

bool ApiSession::KeyUsable(const std::string& key, KeyUse use) {
    switch (use) {
    case KeyUse::Stored:
        return key.size() > 10;
    case KeyUse::Polling:
    case KeyUse::Import:
        return key.size() > 5;
    case KeyUse::MarkRead:
        return key.size() >= 5;
    }
    return false;
}

std::string ServiceBaseAddress() {
    const char* configured = std::getenv("TASKVALE_SERVICE_URL");
    return configured && *configured ? configured : TASKVALE_DEFAULT_SERVICE_URL;
}

} // namespace Projectapi
