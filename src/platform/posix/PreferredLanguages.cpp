#include "platform/PreferredLanguages.h"

#include <cstdlib>
#include <sstream>

namespace platform {

std::vector<std::string> PreferredUiLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::istringstream entries(list);
        for (std::string entry; std::getline(entries, entry, ':');)
            if (!entry.empty())
                languages.push_back(entry);
    }
    // Unlike gettext, which reads LANGUAGE only beside a locale other than C, every one of them
    // counts: the first that names a language of the program's decides.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            languages.emplace_back(value);
    return languages;
}

} // namespace platform
