#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "Nur neue Nachrichten melden": the value's name in the store, in policies and in presets.
inline constexpr const char* kOnlyNewValueName = "Tray_OnlyNew";

// The settings of the settings page as the store holds them; a value that is not stored, or
// that could not be read, is empty.
struct StoredSettings {
    std::optional<std::int32_t> interval;    // "Tray_Interval", in minutes
    std::optional<bool> showEvery;           // "Tray_ShowEvery"
    std::optional<bool> onlyNew;             // kOnlyNewValueName
    std::optional<bool> openEveryUpdate;     // "Tray_OpenEveryUpdate"
    std::optional<std::int32_t> checkSingle; // "CheckSingle", the entry of the single-click action
    std::optional<std::int32_t> checkDouble; // "CheckDouble"
};

// Everything a save writes.
struct SettingsToSave {
    std::string apiKey;
    std::int32_t interval = 0;
    bool showEvery = false;
    bool onlyNew = false;
    bool openEveryUpdate = false;
    std::int32_t checkSingle = -1;
    std::int32_t checkDouble = -1;
    bool autostart = false;
};

// What the IT department set for the settings of the page, each value checked against what
// the page allows: policies fix a value, presets are the defaults until the user saves their
// own. The API key is never among them.
struct AdministeredValues {
    StoredSettings settings;
    std::optional<bool> autostart;
    std::optional<std::string> proxyAddress;
    // The service's base address ("https://host[:port]").
    std::optional<std::string> serviceAddress;
};
struct AdministeredSettings {
    AdministeredValues fixed;
    AdministeredValues presets;
    // A per-machine installation (the MSI's): the program never moves itself.
    bool installedForMachine = false;
    // The machine's autostart entry starts the program (fixed.autostart is then set).
    bool machineAutostart = false;
};
