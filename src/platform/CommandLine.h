#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's options. "-name value" is the short form (the value is empty when the
// next argument is missing or is itself an option); "--name=value" the long form.
// Names are case-sensitive; the last occurrence of an option counts.
class CommandLine {
public:
    CommandLine() = default;
    // The arguments after the program name.
    explicit CommandLine(std::vector<std::string> arguments);

    bool HasOption(const std::string& name) const;
    std::string GetOptionValue(const std::string& name) const;

private:
    std::vector<std::string> arguments_;
};

// The arguments after the program name as the system hands them over: on POSIX the bytes
// unchanged, whatever their encoding, so that a file name that is not UTF-8 still names its
// file; on Windows the wide command line in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace platform
