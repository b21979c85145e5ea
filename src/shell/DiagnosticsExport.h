#pragma once

#include "settings/SettingsValues.h"

#include <filesystem>
#include <string>
#include <vector>

// Writes the diagnostics for the helpdesk as one tar archive at `target`: "summary.txt" (the
// given text) and the log's files under "logs/". The archive is written beside the target and
// put in its place when whole; the files are read at most to `maxFileBytes` each. False with
// `failure` set when it could not be written.
bool WriteDiagnosticsArchive(const std::filesystem::path& target, const std::string& summary,
                             const std::vector<std::filesystem::path>& logFiles, std::string& failure,
                             std::uintmax_t maxFileBytes = 4 * 1024 * 1024);

// The archive's summary: the program, the system, the service, where the proxy comes from and
// the settings as the page shows them, with what a policy fixes; of the key only whether one is
// stored, and of a proxy variable only its name, since its value may hold a password.
std::string DiagnosticsSummary(const std::string& version, const std::string& serviceAddress, bool keyStored,
                               const SettingsToSave& shown, const AdministeredSettings& administered);
