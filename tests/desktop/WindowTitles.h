#pragma once

// The program's window captions as xdotool title patterns (regular expressions).
#include "taskvale-version.h"

#include <QString>

#include <string>

namespace desktop {

// The program's version with its dots matched as dots.
inline std::string VersionPattern() {
    return QString(TASKVALE_VERSION_TEXT).replace(".", "\\.").toStdString();
}

inline const std::string kLoadingWindowTitle = "^Taskvale-Zaza" + VersionPattern();
inline const std::string kSettingsPageTitle = "^Taskvale-Zaza " + VersionPattern();
inline constexpr const char* kListWindowTitle = "^Harbolt Nachrichten";
inline constexpr const char* kUploadDialogTitle = "^VELTA Uploader";

} // namespace desktop
