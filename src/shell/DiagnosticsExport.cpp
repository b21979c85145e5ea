#include "shell/DiagnosticsExport.h"

#include "platform/LogFolder.h"
#include "platform/NewFile.h"
#include "platform/Utf8Path.h"
#include "settings/SettingsTable.h"
#include "shell/DiagnosticsLogFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace fs = std::filesystem;

namespace {

// Where the proxy comes from, by name alone: a variable's value may hold a password.
std::string ProxySourceName(const AdministeredSettings& administered) {
    if (administered.fixed.proxyAddress)
        return "the IT department's policy";
    // The first variable in this order that is set and not empty is named; an empty one counts as
    // unset. Its value is tested but not copied into the text.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (const char* value = std::getenv(name); value && *value)
            return std::string("the environment variable ") + name;
    return std::string("the system's settings (Windows: the Internet Options; Linux: a direct connection)") +
           (administered.presets.proxyAddress ? ", else the IT department's preset" : "");
}

// The address and where it comes from. Only the variable's value, meant for development, is
// not checked: of a malformed one the summary names just that.
std::string ServiceText(const Projectapi::ServiceAddressChoice& service) {
    const std::string origin = " (from " + std::string(Projectapi::OriginText(service.origin)) + ")";
    if (Projectapi::ServiceAddress::Problem(service.address))
        return "an address that is not https://host[:port]" + origin;
    return service.address + origin;
}

constexpr std::size_t kBlock = 512;

// The octal fields of a ustar header, NUL-terminated.
void Octal(char* field, std::size_t width, std::uintmax_t value) {
    // The width includes the NUL, so a field of 12 holds 11 digits: a size of 700 becomes
    // "00000001274".
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
}

// One member: a ustar header and the contents, padded to whole blocks.
bool AddMember(platform::NewFile& out, const std::string& name, const std::string& contents,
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
    const std::size_t padding = (kBlock - contents.size() % kBlock) % kBlock;
    const char zeros[kBlock] = {};
    return out.Write({header, kBlock}) && out.Write(contents) && out.Write({zeros, padding});
}

} // namespace

ArchiveOutcome WriteDiagnosticsArchive(const fs::path& target, const std::string& summary,
                                       const std::vector<fs::path>& logFiles,
                                       const std::function<bool()>& mayReplace, std::string& failure,
                                       std::uintmax_t maxFileBytes) {
    const std::string name = platform::PathText(target);
    const std::time_t now = std::time(nullptr);
    platform::NewFile out(name);
    bool written = out.IsOpen() && AddMember(out, "summary.txt", summary, now);
    for (const fs::path& file : logFiles) {
        // A log file that is not a regular file of the user's by now is left out.
        if (const auto contents = DiagnosticsLogFile::ReadLogFile(file, maxFileBytes); contents && written)
            written = AddMember(out, "logs/" + platform::PathText(file.filename()), *contents, now);
    }
    const char end[2 * kBlock] = {};
    written = written && out.Write({end, sizeof end});
    if (written) {
        switch (out.PlaceWithoutReplacing()) {
        case platform::NewFile::Placing::Placed:
            return ArchiveOutcome::Written;
        case platform::NewFile::Placing::NameTaken:
            if (!mayReplace())
                return ArchiveOutcome::Kept;
            if (out.PlaceReplacing())
                return ArchiveOutcome::Written;
            break;
        case platform::NewFile::Placing::Failed:
            break;
        }
    }
    failure = name + ": cannot be written (" + out.Failure() + ")";
    return ArchiveOutcome::Failed;
}

std::string DiagnosticsArchiveName(const QDate& day) {
    return "Taskvale-Zaza-Diagnose-" + day.toString(Qt::ISODate).toStdString() + ".tar";
}

std::string DiagnosticsSummary(const std::string& version, const Projectapi::ServiceAddressChoice& service,
                               bool keyStored, const SettingsToSave& shown,
                               const AdministeredSettings& administered) {
    using namespace settings;
    std::string summary = "Taskvale-Zaza " + version + "\n";
    summary += "system: " + platform::OperatingSystemName() + "\n";
    summary += "service: " + ServiceText(service) + "\n";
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
