#include "shell/DiagnosticsExport.h"

#include "platform/DiagnosticsFolder.h"
#include "platform/Utf8Path.h"
#include "settings/SettingsTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Where the proxy comes from, by name alone: a variable's value may hold a password.
std::string ProxySourceName(const AdministeredSettings& administered) {
    if (administered.fixed.proxyAddress)
        return "the IT department's policy";
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (const char* value = std::getenv(name); value && *value)
            return std::string("the environment variable ") + name;
    return std::string("the system's settings (Windows: the Internet Options; Linux: a direct connection)") +
           (administered.presets.proxyAddress ? ", else the IT department's preset" : "");
}

constexpr std::size_t kBlock = 512;

// The octal fields of a ustar header, NUL-terminated.
void Octal(char* field, std::size_t width, std::uintmax_t value) {
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
}

// One member: a ustar header and the contents, padded to whole blocks.
void AddMember(std::ofstream& out, const std::string& name, const std::string& contents,
               std::time_t modified) {
    char header[kBlock] = {};
    std::strncpy(header, name.c_str(), 99);
    Octal(header + 100, 8, 0600);
    Octal(header + 108, 8, 0);
    Octal(header + 116, 8, 0);
    Octal(header + 124, 12, contents.size());
    Octal(header + 136, 12, static_cast<std::uintmax_t>(modified));
    std::memset(header + 148, ' ', 8);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    unsigned checksum = 0;
    for (unsigned char c : header)
        checksum += c;
    std::snprintf(header + 148, 8, "%06o", checksum);
    out.write(header, kBlock);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    const std::size_t padding = (kBlock - contents.size() % kBlock) % kBlock;
    const char zeros[kBlock] = {};
    out.write(zeros, static_cast<std::streamsize>(padding));
}

std::string ReadUpTo(const fs::path& path, std::uintmax_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string contents(static_cast<std::size_t>(limit), '\0');
    in.read(contents.data(), static_cast<std::streamsize>(limit));
    contents.resize(static_cast<std::size_t>(in.gcount()));
    return contents;
}

} // namespace

bool WriteDiagnosticsArchive(const fs::path& target, const std::string& summary,
                             const std::vector<fs::path>& logFiles, std::string& failure,
                             std::uintmax_t maxFileBytes) {
    const fs::path partial = fs::path(target).concat(".partial");
    const std::time_t now = std::time(nullptr);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            failure = platform::Utf8Text(partial) + ": cannot be written";
            return false;
        }
        AddMember(out, "summary.txt", summary, now);
        for (const fs::path& file : logFiles)
            AddMember(out, "logs/" + platform::Utf8Text(file.filename()), ReadUpTo(file, maxFileBytes), now);
        const char end[2 * kBlock] = {};
        out.write(end, sizeof end);
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            failure = platform::Utf8Text(target) + ": cannot be written";
            return false;
        }
    }
    std::error_code error;
    fs::rename(partial, target, error);
    if (error) {
        fs::remove(partial, error);
        failure = platform::Utf8Text(target) + ": cannot be written";
        return false;
    }
    return true;
}

std::string DiagnosticsSummary(const std::string& version, const std::string& serviceAddress, bool keyStored,
                               const SettingsToSave& shown, const AdministeredSettings& administered) {
    using namespace settings;
    std::string summary = "Taskvale-Zaza " + version + "\n";
    summary += "system: " + platform::OperatingSystemName() + "\n";
    summary += "service: " + serviceAddress + "\n";
    summary += "proxy source: " + ProxySourceName(administered) + "\n";
    std::string fixed;
    for (const SettingRow& row : SettingRows()) {
        if (!row.summary)
            continue;
        if (row.administered == Administered::ByPolicyOrPreset && Holds(administered.fixed, row))
            fixed += fixed.empty() ? row.summary : std::string(", ") + row.summary;
        // No text is shown, for it may be a path or an address: of the key only whether there is one.
        const std::optional<std::string> value =
            std::visit(Overloaded{[&](const NumberSetting& type) -> std::optional<std::string> {
                                      if (!type.shown)
                                          return std::nullopt;
                                      return std::to_string(shown.*type.shown) + type.unit;
                                  },
                                  [&](const FlagSetting& type) -> std::optional<std::string> {
                                      if (!type.shown)
                                          return std::nullopt;
                                      return shown.*type.shown ? "on" : "off";
                                  },
                                  [&](const TextSetting&) -> std::optional<std::string> {
                                      if (row.home != Home::ProtectedInSettingsKey)
                                          return std::nullopt;
                                      return keyStored ? "set" : "none";
                                  }},
                       row.type);
        if (!value)
            continue;
        summary += std::string(row.summary) + ": " + *value;
        if (row.setting == Setting::Autostart && administered.machineAutostart)
            summary += " (the machine's entry)";
        summary += "\n";
    }
    summary +=
        "installed for the machine: " + std::string(administered.installedForMachine ? "yes" : "no") + "\n";
    summary += "fixed by policy: " + (fixed.empty() ? std::string("none") : fixed) + "\n";
    return summary;
}
