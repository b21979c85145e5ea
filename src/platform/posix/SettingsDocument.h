#pragma once

#include "platform/SettingsStore.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// One value of the settings document.
struct StoredValue {
    // Empty for a value that no read accepts: a type this program does not use, or a
    // malformed value.
    std::optional<ValueType> type = ValueType::String;
    std::string text;
    std::uint32_t number = 0;
    std::vector<std::uint8_t> bytes;
    // The value's JSON text exactly as the file held it; empty for a value this program
    // wrote. A value read from the file goes back into it byte for byte.
    std::string asFound;
};

// Registry names compare without regard to case.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
bool SameName(const std::string& a, const std::string& b);

using Values = std::map<std::string, StoredValue, NoCaseLess>;
using Keys = std::map<std::string, Values, NoCaseLess>;

// The document: an object of keys, each an object of values, each value
// {"type": "REG_SZ"|"REG_DWORD"|"REG_BINARY", "data": ...}. Nothing when the text is not
// JSON or not an object of objects. A value that cannot be read (another type, malformed,
// nested deeper than any value of ours) fails alone: it is kept with its text.
std::optional<Keys> ParseSettingsDocument(std::string_view text);

// One key per block and one value per line, so that a person can read and edit the file.
std::string FormatSettingsDocument(const Keys& keys);

} // namespace platform::posix
