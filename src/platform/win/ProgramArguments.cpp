#include "platform/CommandLine.h"

#include "platform/win/WideText.h"

#include <shellapi.h>

namespace platform {

// The narrow argv holds the arguments in the ANSI code page, which loses what it cannot show.
std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(win::Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

} // namespace platform
