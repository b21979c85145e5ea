#include "shell/SettingsPolicy.h"

#include "platform/ManagedSettingsSource.h"
#include "service/DiagnosticsLog.h"
#include "service/ProxySettings.h"
#include "service/ServiceAddress.h"

#include <algorithm>
#include <stdexcept>

namespace {

using platform::ManagedValue;

constexpr const char* kInterval = "Tray_Interval";
constexpr const char* kShowEvery = "Tray_ShowEvery";
constexpr const char* kOpenEveryUpdate = "Tray_OpenEveryUpdate";
constexpr const char* kCheckSingle = "CheckSingle";
constexpr const char* kCheckDouble = "CheckDouble";
constexpr const char* kAutostart = "Autostart";
constexpr const char* kProxyAddress = "ProxyAddress";
constexpr const char* kServiceAddress = "ServiceURL";
// The settings page's slider and the click boxes' entries (-1: no action).
constexpr std::int64_t kMinInterval = 1;
constexpr std::int64_t kMaxInterval = 60;
constexpr std::int64_t kMinEntry = -1;
constexpr std::int64_t kMaxEntry = 1;

class Reader {
public:
    Reader(const char* kind, Projectapi::DiagnosticsLog* log) : kind_(kind), log_(log) {}

    void Ignore(const std::string& name, const std::string& why) const {
        if (log_)
            log_->Write(std::string(kind_) + " " + name + " ignored: " + why);
    }

    std::optional<std::int32_t> Integer(const platform::ManagedValues& values, const char* name,
                                        std::int64_t min, std::int64_t max) const {
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        const ManagedValue& value = found->second;
        if (value.type != ManagedValue::Type::Integer) {
            Ignore(name, "a " + value.typeName + ", not a number");
            return std::nullopt;
        }
        if (value.integer < min || value.integer > max) {
            Ignore(name, std::to_string(value.integer) + " is outside " + std::to_string(min) + " to " +
                             std::to_string(max));
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value.integer);
    }

    std::optional<bool> Flag(const platform::ManagedValues& values, const char* name) const {
        const auto number = Integer(values, name, 0, 1);
        if (!number)
            return std::nullopt;
        return *number == 1;
    }

    // An http:// proxy's address without a user name or password: a key that every user of
    // the machine may read is no place for a password.
    std::optional<std::string> Proxy(const platform::ManagedValues& values) const {
        const auto found = values.find(kProxyAddress);
        if (found == values.end())
            return std::nullopt;
        const ManagedValue& value = found->second;
        if (value.type != ManagedValue::Type::Text) {
            Ignore(kProxyAddress, "a " + value.typeName + ", not a text");
            return std::nullopt;
        }
        try {
            const Projectapi::ProxyServer proxy = Projectapi::ParseProxyAddress(value.text, kind_);
            if (proxy.user) {
                Ignore(kProxyAddress, "it carries a user name or password, which every user of the machine "
                                      "could read");
                return std::nullopt;
            }
            if (proxy.host.empty())
                throw std::invalid_argument("no host");
        } catch (const std::exception&) {
            Ignore(kProxyAddress, "not an http:// proxy's address");
            return std::nullopt;
        }
        return value.text;
    }

    // The service's address as the built-in one is written: https, a host and an optional port.
    std::optional<std::string> ServiceUrl(const platform::ManagedValues& values) const {
        const auto found = values.find(kServiceAddress);
        if (found == values.end())
            return std::nullopt;
        const ManagedValue& value = found->second;
        if (value.type != ManagedValue::Type::Text) {
            Ignore(kServiceAddress, "a " + value.typeName + ", not a text");
            return std::nullopt;
        }
        if (const auto problem = Projectapi::ServiceAddress::Problem(value.text)) {
            Ignore(kServiceAddress,
                   "not the service's address (https://host or https://host:port): " + *problem);
            return std::nullopt;
        }
        return value.text;
    }

    AdministeredValues Read(const platform::ManagedValues& values) const {
        AdministeredValues read;
        read.settings.interval = Integer(values, kInterval, kMinInterval, kMaxInterval);
        read.settings.showEvery = Flag(values, kShowEvery);
        read.settings.onlyNew = Flag(values, kOnlyNewValueName);
        read.settings.openEveryUpdate = Flag(values, kOpenEveryUpdate);
        read.settings.checkSingle = Integer(values, kCheckSingle, kMinEntry, kMaxEntry);
        read.settings.checkDouble = Integer(values, kCheckDouble, kMinEntry, kMaxEntry);
        read.autostart = Flag(values, kAutostart);
        read.proxyAddress = Proxy(values);
        read.serviceAddress = ServiceUrl(values);
        for (const auto& [name, value] : values) {
            if (name == "API-Key")
                Ignore(name, "the API key is the user's own");
            else if (std::find(AdministeredSettingNames().begin(), AdministeredSettingNames().end(), name) ==
                     AdministeredSettingNames().end())
                Ignore(name, "not a setting of the program");
        }
        return read;
    }

private:
    const char* kind_;
    Projectapi::DiagnosticsLog* log_;
};

template <class T>
std::optional<T> FirstOf(const std::optional<T>& fixed, const std::optional<T>& user,
                         const std::optional<T>& preset) {
    return fixed ? fixed : user ? user : preset;
}

} // namespace

const std::vector<std::string>& AdministeredSettingNames() {
    static const std::vector<std::string> names{kInterval,        kShowEvery,   kOnlyNewValueName,
                                                kOpenEveryUpdate, kCheckSingle, kCheckDouble,
                                                kAutostart,       kProxyAddress, kServiceAddress};
    return names;
}

AdministeredSettings ReadAdministeredSettings(platform::ManagedSettingsSource& source,
                                              const std::string& executablePath,
                                              Projectapi::DiagnosticsLog* log) {
    AdministeredSettings read;
    read.fixed = Reader("policy", log).Read(source.Policies());
    read.presets = Reader("preset", log).Read(source.Presets());
    read.installedForMachine = source.InstalledForMachine(executablePath);
    // The machine's autostart entry starts the program for every user; no user can remove it.
    read.machineAutostart = source.MachineAutostartStarts(executablePath);
    if (read.machineAutostart)
        read.fixed.autostart = true;
    for (const std::string& problem : source.TakeProblems())
        if (log)
            log->Write("administered settings: " + problem);
    return read;
}

StoredSettings WithAdministered(const StoredSettings& user, const AdministeredSettings& administered) {
    const StoredSettings& fixed = administered.fixed.settings;
    const StoredSettings& preset = administered.presets.settings;
    StoredSettings applied;
    applied.interval = FirstOf(fixed.interval, user.interval, preset.interval);
    applied.showEvery = FirstOf(fixed.showEvery, user.showEvery, preset.showEvery);
    applied.onlyNew = FirstOf(fixed.onlyNew, user.onlyNew, preset.onlyNew);
    applied.openEveryUpdate = FirstOf(fixed.openEveryUpdate, user.openEveryUpdate, preset.openEveryUpdate);
    applied.checkSingle = FirstOf(fixed.checkSingle, user.checkSingle, preset.checkSingle);
    applied.checkDouble = FirstOf(fixed.checkDouble, user.checkDouble, preset.checkDouble);
    return applied;
}
