// The Linux store's document reader, which walks the file without the JSON reader's tree so
// that each value's text is kept exactly. It must take the same documents as the JSON reader
// (where that reader's depth limit does not decide), and what it reads must come back
// unchanged through a save.
#include "platform/posix/SettingsDocument.h"

#include <boost/json.hpp>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

namespace json = boost::json;
using platform::posix::Keys;

// Nesting within which the JSON reader's recursion is safe and its limit never decides.
constexpr std::size_t kComparableDepth = 200;

std::size_t Depth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (const char c : text) {
        if (c == '{' || c == '[')
            deepest = std::max(deepest, ++depth);
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

// The JSON reader keeps the last of members with the same name, where the store's reader
// wants every member of the document to be a key. In valid JSON, a string at depth one that
// a colon follows is a member's name.
bool HasRepeatedMemberNames(std::string_view text) {
    std::set<std::string_view> names;
    std::size_t depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const std::size_t start = at;
            for (++at; text[at] != '"'; ++at)
                at += text[at] == '\\' ? 1 : 0;
            std::size_t next = at + 1;
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
                ++next;
            if (depth == 1 && next < text.size() && text[next] == ':' &&
                !names.insert(text.substr(start, at + 1 - start)).second)
                return true;
        }
    }
    return false;
}

bool IsObjectOfObjects(std::string_view text) {
    json::parse_options options;
    options.max_depth = kComparableDepth + 1;
    std::error_code error;
    const json::value document = json::parse(text, error, {}, options);
    if (error || !document.is_object())
        return false;
    for (const auto& member : document.get_object())
        if (!member.value().is_object())
            return false;
    return true;
}

bool SameValues(const Keys& a, const Keys& b) {
    if (a.size() != b.size())
        return false;
    for (auto key = a.begin(), other = b.begin(); key != a.end(); ++key, ++other) {
        if (key->first != other->first || key->second.size() != other->second.size())
            return false;
        for (auto value = key->second.begin(), same = other->second.begin(); value != key->second.end();
             ++value, ++same)
            if (value->first != same->first || value->second.asFound != same->second.asFound)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto keys = platform::posix::ParseSettingsDocument(text);
    if (Depth(text) <= kComparableDepth && keys.has_value() != IsObjectOfObjects(text) &&
        !(!keys && HasRepeatedMemberNames(text)))
        std::abort();
    if (keys) {
        const auto again =
            platform::posix::ParseSettingsDocument(platform::posix::FormatSettingsDocument(*keys));
        if (!again || !SameValues(*keys, *again))
            std::abort();
    }
    return 0;
}
