/*
 * Prepares notification texts for display, removing bold tags and shortening time stamps.
 */
#include "NotificationText.h"

namespace Projectapi {

namespace {

constexpr std::size_t kShownDateLength = 16;

void DeleteAll(std::string& text, std::string_view tag) {
    // In "<<b>b>" deleting the inner tag leaves "<b>", which the new search finds.
    for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag))
        text.erase(at, tag.size());
}

} // namespace

std::string StripBold(std::string_view text) {
    std::string copy(text);
    DeleteAll(copy, "<b>");
    DeleteAll(copy, "</b>");
    return copy;
}

std::string_view ShownDate(std::string_view updatedAt) {
    // A shorter stamp comes back whole.
    return updatedAt.substr(0, kShownDateLength);
}

} // namespace Projectapi
