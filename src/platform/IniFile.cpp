#include "platform/IniFile.h"

#include <ini.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

std::string WithoutEnclosingQuotes(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// A section comes into being only with its first entry, so an empty one stays missing.
// The first occurrence of a repeated entry counts.
int AddEntry(void* user, const char* section, const char* name, const char* value) {
    auto& sections = *static_cast<Sections*>(user);
    sections[Lower(section)].emplace(Lower(name), WithoutEnclosingQuotes(value));
    return 1;
}

std::string ReadWholeFile(const std::string& path) {
    // Through std::filesystem so that a UTF-8 path also opens on Windows.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

IniFile::IniFile(const std::string& path) {
    const std::string text = ReadWholeFile(path);
    // Lines that inih cannot read are skipped; the rest of the file still counts.
    ini_parse_string(text.c_str(), AddEntry, &sections_);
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
