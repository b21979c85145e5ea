#pragma once

#include <map>
#include <string>

namespace platform {

// A read-only INI file. Section and entry names match without regard to case; a value
// in a matching pair of double or single quotes is given without them; a section
// without entries counts as missing. A file that cannot be read, one over 1 MiB, and
// anything that is not a regular file (a folder, a FIFO, a device) is empty.
class IniFile {
public:
    explicit IniFile(const std::string& path);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& entry) const;
    std::string ReadString(const std::string& section, const std::string& entry,
                           const std::string& fallback) const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_; // lower-case names
};

} // namespace platform
