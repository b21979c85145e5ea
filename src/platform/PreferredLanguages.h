#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's preferred languages for the user interface, the most preferred first, as the
// system names them. Windows: the user's preferred UI languages (GetUserPreferredUILanguages:
// "de-DE", "en-US", ...). Linux: each entry of LANGUAGE (separated by colons), then LC_ALL,
// LC_MESSAGES and LANG ("fr", "en_GB.UTF-8", "C", ...); unset and empty ones are left out.
std::vector<std::string> PreferredUiLanguages();

} // namespace platform
