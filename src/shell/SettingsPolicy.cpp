#include "shell/SettingsPolicy.h"

#include "platform/ManagedSettingsSource.h"
#include "service/ActivityLog.h"
#include "settings/SettingsTable.h"

namespace {

using platform::ManagedValue;
using namespace settings;

class Reader {
public:
    Reader(const char* kind, Projectapi::ActivityLog* log) : kind_(kind), log_(log) {}

    // `why` reaches the log as it stands, so callers describe a text value by its type or its
    // fault and never pass the text itself.
    void Ignore(const std::string& name, const std::string& why) const {
        if (log_)
            log_->Write(std::string(kind_) + " " + name + " ignored: " + why);
    }

    std::optional<std::int32_t> Integer(const ManagedValue& value, const char* name, std::int64_t min,
                                        std::int64_t max) const {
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

    std::optional<std::int32_t> Read(const ManagedValue& value, const char* name,
                                     const NumberSetting& type) const {
        return Integer(value, name, type.min, type.max);
    }

    std::optional<bool> Read(const ManagedValue& value, const char* name, const FlagSetting&) const {
        const auto number = Integer(value, name, 0, 1);
        if (!number)
            return std::nullopt;
        return *number == 1;
    }

    std::optional<std::string> Read(const ManagedValue& value, const char* name,
                                    const TextSetting& type) const {
        if (value.type != ManagedValue::Type::Text) {
            Ignore(name, "a " + value.typeName + ", not a text");
            return std::nullopt;
        }
        if (type.check) {
            if (const std::optional<std::string> refusal = type.check(value.text)) {
                Ignore(name, *refusal);
                return std::nullopt;
            }
        }
        return value.text;
    }

    StoredSettings Read(const platform::ManagedValues& values) const {
        StoredSettings read;
        for (const SettingRow& row : SettingRows()) {
            if (row.administered != Administered::ByPolicyOrPreset)
                continue;
            const auto found = values.find(row.name);
            if (found == values.end())
                continue;
            std::visit([&](const auto& type) { read.*type.stored = Read(found->second, row.name, type); },
                       row.type);
        }
        for (const auto& [name, value] : values) {
            const SettingRow* row = RowNamed(name);
            if (row && row->home == Home::ProtectedInSettingsKey)
                Ignore(name, "the API key is the user's own");
            else if (!row || row->administered != Administered::ByPolicyOrPreset)
                Ignore(name, "not a setting of the program");
        }
        return read;
    }

private:
    const char* kind_;
    Projectapi::ActivityLog* log_;
};

} // namespace

AdministeredSettings ReadAdministeredSettings(platform::ManagedSettingsSource& source,
                                              const std::string& executablePath,
                                              Projectapi::ActivityLog* log) {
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
    StoredSettings applied;
    for (const SettingRow& row : SettingRows()) {
        if (row.home != Home::SettingsKey)
            continue;
        std::visit(
            [&](const auto& type) {
                if (!type.stored)
                    return;
                const auto& fixed = administered.fixed.*type.stored;
                const auto& own = user.*type.stored;
                applied.*type.stored = fixed ? fixed : own ? own : administered.presets.*type.stored;
            },
            row.type);
    }
    return applied;
}
