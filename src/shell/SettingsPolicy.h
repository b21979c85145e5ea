#pragma once

#include "settings/SettingsValues.h"

#include <string>

namespace platform {
class ManagedSettingsSource;
}
namespace Projectapi {
class ActivityLog;
}

// The policies and presets of `source`: each setting of the table that the IT department may set,
// of its type and within its range; any other value, an unknown name and the API key are left
// out with one line in `log` (which may be null). A value that the log names is never quoted
// when it is text.
AdministeredSettings ReadAdministeredSettings(platform::ManagedSettingsSource& source,
                                              const std::string& executablePath,
                                              Projectapi::ActivityLog* log);

// What applies of the values in the settings key: a fixed value, else the user's own, else the
// preset. The autostart entry and the proxy have rules of their own.
StoredSettings WithAdministered(const StoredSettings& user, const AdministeredSettings& administered);
