/*
 * Supplies the values an administrator sets for the program, read from JSON files in the system's
 * configuration folders. Each request for policies or presets walks those folders in order, takes
 * the first one in which the file's name exists, parses that file and turns its top-level members
 * into ManagedValue entries. Nothing read is kept between calls, and a file that cannot be used
 * yields an empty set and a reported problem rather than an exception.
 */
#include "platform/ManagedSettingsSource.h"
#include "platform/RegularFile.h"

#include <boost/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace platform {

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// An administrator's file is a handful of values.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// $XDG_CONFIG_DIRS, or /etc/xdg when it is unset or names no absolute folder.
std::vector<fs::path> SystemConfigFolders() {
    std::vector<fs::path> folders;
    // With "/etc/a:etc/b::/opt/c" this gives /etc/a and /opt/c, in that order; the relative and
    // the empty entry are skipped.
    if (const char* value = std::getenv("XDG_CONFIG_DIRS")) {
        std::istringstream list(value);
        for (std::string folder; std::getline(list, folder, ':');)
            if (!folder.empty() && folder.front() == '/')
                folders.emplace_back(folder);
    }
    if (folders.empty())
        folders.emplace_back("/etc/xdg");
    return folders;
}

// Booleans, signed 64-bit integers and strings set a type here. For the rest the type keeps
// ManagedValue's default, and typeName alone says what was found.
ManagedValue FromJson(const json::value& value) {
    ManagedValue managed;
    switch (value.kind()) {
    case json::kind::bool_:
        managed.type = ManagedValue::Type::Integer;
        managed.integer = value.get_bool() ? 1 : 0;
        managed.typeName = "JSON boolean";
        break;
    case json::kind::int64:
        managed.type = ManagedValue::Type::Integer;
        managed.integer = value.get_int64();
        managed.typeName = "JSON number";
        break;
    // The parser uses this kind for integers too large for int64, such as 9223372036854775808.
    case json::kind::uint64:
        managed.typeName = "JSON number beyond 2^63";
        break;
    case json::kind::string:
        managed.type = ManagedValue::Type::Text;
        managed.text = std::string(value.get_string());
        managed.typeName = "JSON string";
        break;
    // 5.0 has this kind too, so it does not count as the integer 5.
    case json::kind::double_:
        managed.typeName = "JSON number with a fraction";
        break;
    case json::kind::array:
        managed.typeName = "JSON array";
        break;
    case json::kind::object:
        managed.typeName = "JSON object";
        break;
    case json::kind::null:
        managed.typeName = "JSON null";
        break;
    }
    return managed;
}

class JsonManagedSettings : public ManagedSettingsSource {
public:
    ManagedValues Policies() override { return ReadFile("Brevant/Taskvale.json"); }
    ManagedValues Presets() override { return ReadFile("Brevant/Taskvale-presets.json"); }
    // The Debian package installs for every user, but nothing tells a copy that moved itself
    // from one the package put there: on Linux no installation marks itself.
    bool InstalledForMachine(const std::string&) override { return false; }
    bool MachineAutostartStarts(const std::string&) override { return false; }

private:
    ManagedValues ReadFile(const std::string& name) {
        for (const fs::path& folder : SystemConfigFolders()) {
            const fs::path path = folder / name;
            std::error_code ignored;
            // Looks at the name itself, not at a link's target, so a dangling link counts as
            // present. The search ends at the first name found: an unusable file there hides a
            // good one in a later folder.
            if (!fs::exists(fs::symlink_status(path, ignored)))
                continue;
            return ReadValues(path.string());
        }
        return {};
    }

    ManagedValues ReadValues(const std::string& path) {
        const std::optional<std::string> text = ReadRegularFile(path, kMaxFileBytes);
        if (!text) {
            AddProblem(path + ": not a readable regular file of at most " + std::to_string(kMaxFileBytes) +
                       " bytes; ignored");
            return {};
        }
        boost::system::error_code error;
        json::parse_options options;
        // Deeper nesting is a parse error, so one such member makes the whole file ignored.
        options.max_depth = 4;
        const json::value document = json::parse(*text, error, {}, options);
        if (error || !document.is_object()) {
            AddProblem(path + ": not a JSON object; ignored");
            return {};
        }
        ManagedValues values;
        for (const auto& [name, value] : document.get_object())
            values[std::string(name)] = FromJson(value);
        return values;
    }
};

} // namespace

std::unique_ptr<ManagedSettingsSource> OpenManagedSettings() {
    return std::make_unique<JsonManagedSettings>();
}

} // namespace platform
