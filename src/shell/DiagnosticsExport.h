#pragma once

#include "service/ServiceAddress.h"
#include "settings/SettingsValues.h"

#include <QDate>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Writes the diagnostics for the helpdesk as one tar archive at `target`: "summary.txt" (the
// given text) and the log's files under "logs/", each read at most to `maxFileBytes`. The
// archive is a new file (platform/NewFile.h: made beside the target under a name of the
// system's, readable by the user alone on Linux) that takes the target's name only when whole;
// when something stands there already, `mayReplace` is asked first. Kept: the user said no, and
// nothing was written.
enum class ArchiveOutcome { Written, Kept, Failed };
ArchiveOutcome WriteDiagnosticsArchive(const std::filesystem::path& target, const std::string& summary,
                                       const std::vector<std::filesystem::path>& logFiles,
                                       const std::function<bool()>& mayReplace, std::string& failure,
                                       std::uintmax_t maxFileBytes = 4 * 1024 * 1024);

// "Taskvale-Zaza-Diagnose-2027-01-02.tar": the archive's name for that day.
std::string DiagnosticsArchiveName(const QDate& day);

// The archive's summary: the program, the system, the service and where its address comes from,
// where the proxy comes from and the settings as the page shows them, with what a policy fixes;
// of the key only whether one is stored, and of a proxy variable only its name, since its value
// may hold a password.
std::string DiagnosticsSummary(const std::string& version, const Projectapi::ServiceAddressChoice& service,
                               bool keyStored, const SettingsToSave& shown,
                               const AdministeredSettings& administered);
