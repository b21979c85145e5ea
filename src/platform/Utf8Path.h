#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The program keeps paths as UTF-8 text. std::filesystem::path(std::string) would read them
// in the ANSI code page on Windows, so every path is made through this.
inline std::filesystem::path Utf8Path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The path as UTF-8 text, on every platform.
inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace platform
