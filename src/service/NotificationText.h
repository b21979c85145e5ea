#pragma once

#include <string>
#include <string_view>

// How a notification's texts are shown, in its balloon and in the list.
namespace Projectapi {

// The text without "<b>" and "</b>": every "<b>" goes first, then every "</b>", each search
// starting from the beginning again, so that a tag which a deletion brings together goes as well.
// Exact and case-sensitive.
std::string StripBold(std::string_view text);

// The first 16 bytes of a time stamp, the date and the time to the minute.
std::string_view ShownDate(std::string_view updatedAt);

} // namespace Projectapi
