#include "platform/PreferredLanguages.h"

#include "platform/win/WideText.h"

#include <windows.h>

namespace platform {

std::vector<std::string> PreferredUiLanguages() {
    ULONG count = 0;
    ULONG length = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0)
        return {};
    std::wstring names(length, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &length))
        return {};
    // One name after another, each ending in a NUL, the list in a second one.
    std::vector<std::string> languages;
    for (std::size_t at = 0; at < names.size() && names[at] != L'\0';) {
        const std::size_t end = names.find(L'\0', at);
        if (end == std::wstring::npos)
            break;
        languages.push_back(win::Utf8(names.substr(at, end - at)));
        at = end + 1;
    }
    return languages;
}

} // namespace platform
