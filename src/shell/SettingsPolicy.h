#pragma once

#include "forms/SettingsValues.h"

#include <string>
#include <vector>

namespace platform {
class ManagedSettingsSource;
}
namespace Projectapi {
class DiagnosticsLog;
}

// The names under which policies and presets set the settings of the page, as the ADMX
// template and the MSI's properties write them.
const std::vector<std::string>& AdministeredSettingNames();

// The policies and presets of `source`, each of the right type and within what the settings
// page allows; any other value, an unknown name and the API key are left out with one line in
// `log` (which may be null). A value that the log names is never quoted when it is text.
AdministeredSettings ReadAdministeredSettings(platform::ManagedSettingsSource& source,
                                              const std::string& executablePath,
                                              Projectapi::DiagnosticsLog* log);

// What applies: a fixed value, else the user's own, else the preset.
StoredSettings WithAdministered(const StoredSettings& user, const AdministeredSettings& administered);
