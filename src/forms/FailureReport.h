#pragma once

#include "service/Failure.h"

#include <optional>

namespace platform {
class Desktop;
}

// Tells the user of a request's failure the way the request asks for (Failure::reporting):
// its error report in a message box, or the program's error report, in which the user may end
// the program. True when the handler that made the request goes on; false after the program's
// error report, which ends the handler.
bool ShowFailure(platform::Desktop& desktop, const std::optional<Projectapi::Failure>& failure);
