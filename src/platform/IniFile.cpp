#include "platform/IniFile.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

// settings.ini holds one short entry; anything larger is not a settings file of ours.
constexpr std::size_t kLargestFile = 1 << 20;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string WithoutEnclosingQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

// Lines are "[section]", "name=value", comments (";" or "#" first) or blank. A line of any
// other shape, and an entry before the first section, is passed over; the rest of the file
// still counts. A section comes into being only with its first entry, so an empty one stays
// missing, and the first occurrence of a repeated entry counts.
IniFile::IniFile(const std::string& path) {
    const std::string content = ReadRegularFile(path, kLargestFile).value_or(std::string());
    std::string_view text = content;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    std::string section;
    bool inSection = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            inSection = close != std::string_view::npos;
            if (inSection)
                section = Lower(Trimmed(line.substr(1, close - 1)));
            continue;
        }
        const auto equals = line.find('=');
        if (!inSection || equals == std::string_view::npos)
            continue;
        const std::string_view name = Trimmed(line.substr(0, equals));
        if (!name.empty())
            sections_[section].emplace(Lower(name), WithoutEnclosingQuotes(Trimmed(line.substr(equals + 1))));
    }
}

bool IniFile::SectionExists(const std::string& section) const {
    return sections_.contains(Lower(section));
}

bool IniFile::ValueExists(const std::string& section, const std::string& entry) const {
    const auto found = sections_.find(Lower(section));
    return found != sections_.end() && found->second.contains(Lower(entry));
}

std::string IniFile::ReadString(const std::string& section, const std::string& entry,
                                const std::string& fallback) const {
    const auto found = sections_.find(Lower(section));
    if (found == sections_.end())
        return fallback;
    const auto value = found->second.find(Lower(entry));
    return value == found->second.end() ? fallback : value->second;
}

} // namespace platform
