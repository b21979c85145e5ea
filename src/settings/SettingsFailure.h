#pragma once

#include <optional>
#include <string>

namespace settings {

// What can go wrong with the stored settings.
enum class FailureKind {
    ValueOfAnotherType, // a stored value whose type is not the setting's
    StoreRefused,       // the store could not open the settings key, or refused a write
    KeyNotProtected,    // the API key could not be protected for its user
    AutostartRefused,   // the autostart entry could not be read or written
};

// A setting that could not be loaded or saved. The message names the value or the file and says
// why; it is the error report's text.
struct Failure {
    FailureKind kind = FailureKind::StoreRefused;
    std::string message;
};

// A value that loading gives back, with the failure that kept it from being read.
template <class Value> struct Result {
    Value value{};
    std::optional<Failure> failure;
};

} // namespace settings
