#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

// Plain-ASCII text helpers for what peers send: header names, schemes, host names, and
// excerpts of a peer's words in an error report.
namespace Projectapi {

// ASCII letters in lower case; every other byte as it is.
inline std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// At most `limit` bytes of a peer's text for a message box: printable ASCII as it is, every
// other byte as "?", and "..." when the text was longer, so that nothing shown can pass for
// the program's own words or break the message's lines.
inline std::string Printable(std::string_view text, std::size_t limit) {
    std::string shown;
    for (unsigned char c : text.substr(0, limit))
        shown += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    if (text.size() > limit)
        shown += "...";
    return shown;
}

} // namespace Projectapi
