#include "support/RunningProcess.h"

#include "support/TempFolder.h"

#include <system_error>

std::optional<pid_t> ProcessRunning(const std::filesystem::path& executable) {
    // Processes come and go while the folder is read; errors only end the search.
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(entry->path() / "exe", unreadable);
        // The program keeps others out of its /proc entries but its command line, whose first
        // argument is the path it was started by.
        const bool found = unreadable
                               ? CommandLineOf(static_cast<pid_t>(std::stoi(name))).c_str() == executable
                               : target == executable;
        if (found)
            return static_cast<pid_t>(std::stoi(name));
    }
    return std::nullopt;
}

std::string CommandLineOf(pid_t pid) {
    return ReadFile(std::filesystem::path("/proc") / std::to_string(pid) / "cmdline");
}
