#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The plain values that the settings table (SettingsTable.h) fills: a field here for each row.

// The settings as one source holds them: the user's own store, or the IT department's
// policies or presets. A value that the source does not hold, or that could not be read, is
// empty; the user's store holds neither the autostart entry, a proxy nor the service's address.
struct StoredSettings {
    std::optional<std::int32_t> interval; // in minutes
    std::optional<bool> showEvery;
    std::optional<bool> openEveryUpdate;
    std::optional<bool> onlyNew;
    std::optional<std::int32_t> checkSingle; // the entry of the single-click action
    std::optional<std::int32_t> checkDouble;
    std::optional<bool> autostart;
    std::optional<std::string> proxyAddress;
    // The service's base address ("https://host[:port]"); only a policy or a preset sets it.
    std::optional<std::string> serviceAddress;
};

// What the settings page holds, and so what a save writes.
struct SettingsToSave {
    std::string apiKey;
    std::int32_t interval = 0;
    bool showEvery = false;
    bool openEveryUpdate = false;
    std::int32_t checkSingle = -1;
    std::int32_t checkDouble = -1;
    // The path the program is started from after the save: the key-free one when it moves.
    std::string executable;
    bool onlyNew = false;
    bool autostart = false;
};

// What the IT department set, each value checked against what the page allows: policies fix a
// value, presets are the defaults until the user saves their own. The API key is never among
// them.
struct AdministeredSettings {
    StoredSettings fixed;
    StoredSettings presets;
    // A per-machine installation (the MSI's): the program never moves itself.
    bool installedForMachine = false;
    // The machine's autostart entry starts the program (fixed.autostart is then set).
    bool machineAutostart = false;
};
