#pragma once

#include "platform/Notices.h"
#include "platform/SettingsStore.h"
#include "settings/SettingsFailure.h"
#include "settings/SettingsValues.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Autostart;
class DataProtection;
} // namespace platform

// The values that loading read, and why each of the others could not be read.
struct LoadedSettings {
    StoredSettings values;
    std::vector<settings::Failure> failures;
};

// Loads and saves the settings of the table (SettingsTable.h): the per-user store, the API key in
// protected form, and the autostart entry. Touches no widget. What the store or the data
// protection mended by itself (a file set aside, a key file replaced) is collected as notices for
// the caller to show; what went wrong comes back as a failure.
class SettingsKeeper : public platform::Notices {
public:
    using StoreOpener = std::function<std::unique_ptr<platform::SettingsStore>(platform::StoreAccess)>;

    static constexpr const char* kSettingsKey = "\\Software\\Brevant\\Taskvale";

    SettingsKeeper(StoreOpener openStore, platform::DataProtection& protection,
                   platform::Autostart& autostart);
    ~SettingsKeeper() override;

    // Start-up opens the settings key for reading, creating it empty when it is missing; false
    // when it can be neither opened nor created.
    bool OpenForLoading();
    // The stored API key when there is a usable one (longer than 10 characters); a value of
    // another type is a failure.
    settings::Result<std::optional<std::string>> StoredApiKey();
    // The other values of the settings key, with what the IT department set. A value that cannot
    // be read stays empty with its failure; the others are read all the same.
    LoadedSettings LoadRemaining();
    // Closes the settings key and lets go of the store.
    void CloseAfterLoading();

    // Whether the autostart entry starts this executable.
    settings::Result<bool> AutostartStarts(const std::string& executablePath);

    // What the IT department fixed and preset. Loading applies them (a fixed value, else the
    // user's, else the preset); a save never writes a fixed value.
    void SetAdministered(AdministeredSettings administered) { administered_ = std::move(administered); }
    const AdministeredSettings& Administered() const { return administered_; }

    // Writes every value in the table's order, and then the autostart entry for the executable.
    // The first refusal ends the save with its failure; what was written before it stays.
    std::optional<settings::Failure> Save(const SettingsToSave& settings);
    // Removes the stored executable and the autostart entry, for a program that could not move to the
    // path the save stored. A failure is not reported: nothing else names the program then.
    void ForgetExecutable();

private:
    std::unique_ptr<platform::SettingsStore> OpenStore(platform::StoreAccess access);
    void TakeNoticesOf(platform::Notices& source);
    void WriteAutostart(bool enabled, const std::string& path);
    void WriteValues(platform::SettingsStore& registry, const SettingsToSave& settings,
                     const std::vector<std::uint8_t>& protectedKey);

    StoreOpener openStore_;
    platform::DataProtection& protection_;
    platform::Autostart& autostart_;
    std::unique_ptr<platform::SettingsStore> loading_;
    AdministeredSettings administered_;
};

// The key in "settings.ini" beside the executable (section "Anwender", entry "API"), whatever
// its length; nothing when the file, the section or the entry is missing.
std::optional<std::string> ApiKeyFromSettingsIni(const std::string& executablePath);
