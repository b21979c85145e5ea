#pragma once

#include <cstddef>
#include <string_view>

namespace Projectapi {

// The length of the well-formed UTF-8 sequence at `at`, or 0: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// Where the first byte that is not part of a well-formed UTF-8 sequence stands, or npos.
std::size_t FirstNonUtf8(std::string_view text);

} // namespace Projectapi
