/*
 * Words the message for a file that cannot be opened, naming its absolute path, or the path as
 * given when the absolute one cannot be found.
 */
#include "ImportFile.h"

#include <filesystem>

namespace Projectapi {

std::string UnableToOpenMessage(const std::string& path) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(
        std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()), ec);
    const std::u8string utf8 = full.u8string();
    const std::string shown =
        ec ? path : std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    return "Unable to open file \"" + shown + "\"";
}

} // namespace Projectapi
