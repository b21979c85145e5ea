#pragma once

#include "settings/SettingsValues.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The stored settings, one row each (SettingsTable.cpp): what loading, saving, the policies and
// presets, the settings page's ranges and defaults and the diagnostics summary go by.
namespace settings {

// In the order of the table, which is the order a save writes them in.
enum class Setting {
    ApiKey,
    Interval,
    ShowEvery,
    OpenEveryUpdate,
    CheckSingle,
    CheckDouble,
    Executable,
    OnlyNew,
    Autostart,
    ProxyAddress,
    ServiceAddress,
};

// Where the user's own value is kept.
enum class Home {
    SettingsKey,            // a value of the settings key
    ProtectedInSettingsKey, // a value of the settings key, protected for its user alone
    AutostartEntry,         // the autostart entry, which starts the program or not
    None,                   // nowhere: only a policy or a preset sets it
};

// Whether the IT department may set it: a policy fixes it, a preset is its default until the user
// saves their own.
enum class Administered { No, ByPolicyOrPreset };

// Why an administered text is refused, for the log; nothing when it is accepted.
using TextCheck = std::optional<std::string> (*)(const std::string& text);

// The types a setting can have. Each names the fields of the plain values that it fills
// (SettingsValues.h), null where there is none: `stored` what loading and the policies fill,
// `shown` what the page shows and a save writes.
struct NumberSetting { // REG_DWORD, read as signed
    std::optional<std::int32_t> StoredSettings::*stored;
    std::int32_t SettingsToSave::*shown;
    // What the page can show, and so what a policy or preset may set. A stored number beyond it
    // is loaded as it is: the slider shows the nearer end, a click box what it showed.
    std::int32_t min;
    std::int32_t max;
    std::int32_t byDefault; // what the page shows when nothing is stored
    const char* unit;       // after the number in the diagnostics summary
};
struct FlagSetting { // REG_DWORD, written 1 or 0; any number but 0 reads as true
    std::optional<bool> StoredSettings::*stored;
    bool SettingsToSave::*shown;
    bool byDefault;
};
struct TextSetting { // REG_SZ; a protected one REG_BINARY
    std::optional<std::string> StoredSettings::*stored;
    std::string SettingsToSave::*shown;
    TextCheck check; // what an administered text must be; null: any text
};
using SettingType = std::variant<NumberSetting, FlagSetting, TextSetting>;

struct SettingRow {
    Setting setting;
    const char* name; // the value's name in the store, the policies, the presets and the templates
    SettingType type;
    Home home;
    Administered administered;
    const char* summary; // its name in the diagnostics summary; null: not named there
};

// Every row, in the order of Setting.
std::span<const SettingRow> SettingRows();
const SettingRow& RowOf(Setting setting);
const char* NameOf(Setting setting);
// The row of a value name, exactly as written; null when no setting has that name.
const SettingRow* RowNamed(std::string_view name);
// The type of a number setting (its range, its default).
const NumberSetting& NumberOf(Setting setting);

// Whether `values` holds the row's setting.
bool Holds(const StoredSettings& values, const SettingRow& row);
// What the page shows before anything is loaded: each setting's default.
SettingsToSave Defaults();

// A visitor of the row types made of one lambda for each.
template <class... Visit> struct Overloaded : Visit... { using Visit::operator()...; };

} // namespace settings
