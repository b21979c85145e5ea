#include "settings/SettingsTable.h"

#include "service/ProxySettings.h"
#include "service/ServiceAddress.h"

#include <array>
#include <cstddef>
#include <stdexcept>

namespace settings {
namespace {

// An http:// proxy's address without a user name or password: a key that every user of the
// machine may read is no place for a password.
std::optional<std::string> ProxyAddressRefusal(const std::string& address) {
    try {
        const Projectapi::ProxyServer proxy = Projectapi::ParseProxyAddress(address, "policy");
        if (proxy.user)
            return "it carries a user name or password, which every user of the machine could read";
        if (proxy.host.empty())
            throw std::invalid_argument("no host");
    } catch (const std::exception&) {
        return "not an http:// proxy's address";
    }
    return std::nullopt;
}

// The service's address as the built-in one is written: https, a host and an optional port.
std::optional<std::string> ServiceAddressRefusal(const std::string& address) {
    if (const auto problem = Projectapi::ServiceAddress::Problem(address))
        return "not the service's address (https://host or https://host:port): " + *problem;
    return std::nullopt;
}

// The table. A new setting is a row here and an enumerator of Setting at the same place (the last
// one is named in RowsFollowTheEnum); a field in StoredSettings when it is loaded or
// administered, and in SettingsToSave when the page shows it; and on the page its control
// (uTrayIcon: the layout, Show, Entered and the fixed controls). Loading, saving, the policies
// and presets and the diagnostics summary then take it as they take the others. An administered
// setting needs its policy in packaging/windows/policies too, which a test holds against this
// table. A check box that the IT department may set, say:
//   SettingRow{Setting::Sound, "Tray_Sound",
//              FlagSetting{&StoredSettings::sound, &SettingsToSave::sound, false},
//              Home::SettingsKey, Administered::ByPolicyOrPreset, "sound"},
// and a text that only a policy or a preset sets, checked by a function of its own:
//   SettingRow{Setting::HelpdeskAddress, "HelpdeskAddress",
//              TextSetting{&StoredSettings::helpdeskAddress, nullptr, HelpdeskAddressRefusal},
//              Home::None, Administered::ByPolicyOrPreset, "helpdesk"},
// The defaults are the settings page's as laid out; the executable's path is written by every
// save and never read.
constexpr std::array kRows = {
    SettingRow{Setting::ApiKey, "API-Key", TextSetting{nullptr, &SettingsToSave::apiKey, nullptr},
               Home::ProtectedInSettingsKey, Administered::No, "API key"},
    SettingRow{Setting::Interval, "Tray_Interval",
               NumberSetting{&StoredSettings::interval, &SettingsToSave::interval, 1, 60, 1, " min"},
               Home::SettingsKey, Administered::ByPolicyOrPreset, "interval"},
    SettingRow{Setting::ShowEvery, "Tray_ShowEvery",
               FlagSetting{&StoredSettings::showEvery, &SettingsToSave::showEvery, false}, Home::SettingsKey,
               Administered::ByPolicyOrPreset, "balloon per message"},
    SettingRow{Setting::OpenEveryUpdate, "Tray_OpenEveryUpdate",
               FlagSetting{&StoredSettings::openEveryUpdate, &SettingsToSave::openEveryUpdate, false},
               Home::SettingsKey, Administered::ByPolicyOrPreset, "list after each update"},
    // The click boxes' entries: 0 the list window, 1 the service's web site, -1 no action.
    SettingRow{Setting::CheckSingle, "CheckSingle",
               NumberSetting{&StoredSettings::checkSingle, &SettingsToSave::checkSingle, -1, 1, 0, ""},
               Home::SettingsKey, Administered::ByPolicyOrPreset, "click"},
    SettingRow{Setting::CheckDouble, "CheckDouble",
               NumberSetting{&StoredSettings::checkDouble, &SettingsToSave::checkDouble, -1, 1, 1, ""},
               Home::SettingsKey, Administered::ByPolicyOrPreset, "double click"},
    SettingRow{Setting::Executable, "executable", TextSetting{nullptr, &SettingsToSave::executable, nullptr},
               Home::SettingsKey, Administered::No, nullptr},
    // After the values that came first, so that a refused write stops the save where it always did.
    SettingRow{Setting::OnlyNew, "Tray_OnlyNew",
               FlagSetting{&StoredSettings::onlyNew, &SettingsToSave::onlyNew, false}, Home::SettingsKey,
               Administered::ByPolicyOrPreset, "only new notifications"},
    SettingRow{Setting::Autostart, "Autostart",
               FlagSetting{&StoredSettings::autostart, &SettingsToSave::autostart, true},
               Home::AutostartEntry, Administered::ByPolicyOrPreset, "autostart"},
    SettingRow{Setting::ProxyAddress, "ProxyAddress",
               TextSetting{&StoredSettings::proxyAddress, nullptr, ProxyAddressRefusal}, Home::None,
               Administered::ByPolicyOrPreset, "proxy"},
    SettingRow{Setting::ServiceAddress, "ServiceURL",
               TextSetting{&StoredSettings::serviceAddress, nullptr, ServiceAddressRefusal}, Home::None,
               Administered::ByPolicyOrPreset, "service address"},
};

constexpr bool RowsFollowTheEnum() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i].setting != static_cast<Setting>(i))
            return false;
    return kRows.size() == static_cast<std::size_t>(Setting::ServiceAddress) + 1;
}
static_assert(RowsFollowTheEnum(), "one row for each Setting, in its order (the last is named here)");

constexpr bool NamesAreUnique() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        for (std::size_t j = i + 1; j < kRows.size(); ++j)
            if (std::string_view(kRows[i].name) == kRows[j].name)
                return false;
    return true;
}
static_assert(NamesAreUnique(), "a value name stands for one setting");

constexpr bool AdministeredAreFilled() {
    for (const SettingRow& row : kRows) {
        const bool filled = std::visit([](const auto& type) { return type.stored != nullptr; }, row.type);
        if (row.administered == Administered::ByPolicyOrPreset && !filled)
            return false;
    }
    return true;
}
static_assert(AdministeredAreFilled(), "what a policy or preset sets fills a field of StoredSettings");

} // namespace

std::span<const SettingRow> SettingRows() {
    return kRows;
}

const SettingRow& RowOf(Setting setting) {
    return kRows[static_cast<std::size_t>(setting)];
}

const char* NameOf(Setting setting) {
    return RowOf(setting).name;
}

const SettingRow* RowNamed(std::string_view name) {
    for (const SettingRow& row : kRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

const NumberSetting& NumberOf(Setting setting) {
    return std::get<NumberSetting>(RowOf(setting).type);
}

bool Holds(const StoredSettings& values, const SettingRow& row) {
    return std::visit([&](const auto& type) { return type.stored && (values.*type.stored).has_value(); },
                      row.type);
}

SettingsToSave Defaults() {
    SettingsToSave values;
    for (const SettingRow& row : kRows)
        std::visit(Overloaded{[&](const NumberSetting& type) {
                                  if (type.shown)
                                      values.*type.shown = type.byDefault;
                              },
                              [&](const FlagSetting& type) {
                                  if (type.shown)
                                      values.*type.shown = type.byDefault;
                              },
                              [](const TextSetting&) {}},
                   row.type);
    return values;
}

} // namespace settings
