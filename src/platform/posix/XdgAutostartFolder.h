#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::posix {

// The autostart list of the desktop: one entry "<name>.desktop" per program, whose Exec
// line starts the program by its full path with no arguments.
class XdgAutostartFolder {
public:
    explicit XdgAutostartFolder(std::filesystem::path folder);

    bool Exists(const std::string& name) const;
    // The program the entry starts; empty when the entry has no Exec line we can read.
    std::optional<std::string> ReadProgram(const std::string& name) const;
    bool WriteProgram(const std::string& name, const std::string& program) const;
    bool Remove(const std::string& name) const;

    static std::string EntryText(const std::string& program);
    static std::string ProgramFromEntry(const std::string& entryText);

private:
    std::optional<std::filesystem::path> EntryPath(const std::string& name) const;

    std::filesystem::path folder_;
};

} // namespace platform::posix
