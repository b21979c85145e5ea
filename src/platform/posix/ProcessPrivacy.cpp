#include "platform/ProcessPrivacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform {

void KeepOutOfCrashDumps() {
    // Not dumpable: the kernel writes no core (to a file or a collecting program alike) and
    // lets no other process of the user attach to or read the program's memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The soft limit alone: programs started from here (the browser) keep theirs to raise.
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &core);
    }
}

void ExcludeFromErrorReports(const std::string&) {}

namespace {

// A thread's name is the start of the executable's file name, cut to 15 bytes, unless the thread
// named itself: it may end in the first letters of a key that follows the installer's prefix.
void HideFromThreadName(const std::string& commFile, std::string_view secret) {
    std::string name;
    {
        std::ifstream in(commFile);
        std::getline(in, name);
    }
    for (std::size_t length = std::min(name.size(), secret.size()); length > 0; --length) {
        if (std::string_view(name).substr(name.size() - length) == secret.substr(0, length)) {
            name.replace(name.size() - length, length, length, '*');
            std::ofstream(commFile) << name;
            return;
        }
    }
}

} // namespace

void HideFromCommandLine(int argc, char** argv, std::string_view secret) {
    if (secret.empty())
        return;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        for (auto at = argument.find(secret); at != std::string_view::npos;
             at = argument.find(secret, at + 1))
            std::memset(argv[i] + at, '*', secret.size());
    }
    // Threads started before now took the process's name with them.
    std::error_code ignored;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task", ignored))
        HideFromThreadName((thread.path() / "comm").string(), secret);
}

} // namespace platform
