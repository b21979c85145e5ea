#include "shell/SettingsKeeper.h"

#include "platform/Autostart.h"
#include "platform/DataProtection.h"
#include "platform/IniFile.h"
#include "platform/Utf8Path.h"
#include "service/ApiSession.h"
#include "settings/SettingsTable.h"
#include "shell/SettingsPolicy.h"

#include <filesystem>

using platform::StoreAccess;
using platform::ValueType;
using namespace settings;

namespace {

std::int32_t Read(platform::SettingsStore& registry, const char* name, const NumberSetting&) {
    return registry.ReadInteger(name);
}
bool Read(platform::SettingsStore& registry, const char* name, const FlagSetting&) {
    return registry.ReadBool(name);
}
std::string Read(platform::SettingsStore& registry, const char* name, const TextSetting&) {
    return registry.ReadString(name);
}

// Reads one value when it exists; a value that cannot be read stays empty, with its failure.
template <class Type>
auto ReadIfStored(platform::SettingsStore& registry, const char* name, const Type& type,
                  std::vector<Failure>& failures) -> std::optional<decltype(Read(registry, name, type))> {
    try {
        if (registry.ValueExists(name))
            return Read(registry, name, type);
    } catch (const std::exception& error) {
        failures.push_back({FailureKind::ValueOfAnotherType, error.what()});
    }
    return std::nullopt;
}

} // namespace

SettingsKeeper::SettingsKeeper(StoreOpener openStore, platform::DataProtection& protection,
                               platform::Autostart& autostart)
    : openStore_(std::move(openStore)), protection_(protection), autostart_(autostart) {}

SettingsKeeper::~SettingsKeeper() = default;

std::unique_ptr<platform::SettingsStore> SettingsKeeper::OpenStore(StoreAccess access) {
    std::unique_ptr<platform::SettingsStore> store = openStore_(access);
    TakeNoticesOf(*store);
    return store;
}

void SettingsKeeper::TakeNoticesOf(platform::Notices& source) {
    for (platform::Notice& notice : source.TakeNotices())
        Notify(std::move(notice));
}

bool SettingsKeeper::OpenForLoading() {
    loading_ = OpenStore(StoreAccess::Read);
    return loading_->OpenKey(kSettingsKey, true);
}

Result<std::optional<std::string>> SettingsKeeper::StoredApiKey() {
    const std::string name = NameOf(Setting::ApiKey);
    std::string key;
    try {
        if (!loading_->ValueExists(name))
            return {};
        if (loading_->GetValueType(name) == ValueType::String) {
            key = loading_->ReadString(name);
        } else {
            std::optional<std::string> plain = protection_.Unprotect(loading_->ReadBinary(name), name);
            TakeNoticesOf(protection_);
            if (!plain)
                return {};
            key = std::move(*plain);
        }
    } catch (const std::exception& error) {
        return {std::nullopt, Failure{FailureKind::ValueOfAnotherType, error.what()}};
    }
    if (!Projectapi::ApiSession::KeyUsable(key, Projectapi::ApiSession::KeyUse::Stored))
        return {};
    return {std::move(key), std::nullopt};
}

LoadedSettings SettingsKeeper::LoadRemaining() {
    LoadedSettings loaded;
    for (const SettingRow& row : SettingRows()) {
        if (row.home != Home::SettingsKey)
            continue;
        std::visit(
            [&](const auto& type) {
                if (type.stored)
                    loaded.values.*type.stored = ReadIfStored(*loading_, row.name, type, loaded.failures);
            },
            row.type);
    }
    loaded.values = WithAdministered(loaded.values, administered_);
    return loaded;
}

void SettingsKeeper::CloseAfterLoading() {
    if (loading_)
        loading_->CloseKey();
    loading_.reset();
}

Result<bool> SettingsKeeper::AutostartStarts(const std::string& executablePath) {
    try {
        return {autostart_.Starts(executablePath), std::nullopt};
    } catch (const std::exception& error) {
        return {false, Failure{FailureKind::AutostartRefused, error.what()}};
    }
}

std::optional<Failure> SettingsKeeper::Save(const SettingsToSave& settings) {
    std::unique_ptr<platform::SettingsStore> registry = OpenStore(StoreAccess::Write);
    try {
        // A key that cannot be opened ends the save as a refused write does: nothing after it may
        // act as if the settings, the API key above all, were stored.
        platform::OpenKeyForWriting(*registry, kSettingsKey);
    } catch (const std::exception& error) {
        return Failure{FailureKind::StoreRefused, error.what()};
    }
    std::vector<std::uint8_t> protectedKey;
    try {
        protectedKey = protection_.Protect(settings.apiKey, NameOf(Setting::ApiKey));
        TakeNoticesOf(protection_);
    } catch (const std::exception& error) {
        TakeNoticesOf(protection_);
        return Failure{FailureKind::KeyNotProtected, error.what()};
    }
    try {
        WriteValues(*registry, settings, protectedKey);
    } catch (const std::exception& error) {
        return Failure{FailureKind::StoreRefused, error.what()};
    }
    registry->CloseKey();
    try {
        // The machine's entry starts the program for every user; one of the user's own would
        // only start it a second time. A policy's value is what the page shows, and so is saved.
        WriteAutostart(settings.autostart && !administered_.machineAutostart, settings.executable);
    } catch (const std::exception& error) {
        return Failure{FailureKind::AutostartRefused, error.what()};
    }
    return std::nullopt;
}

void SettingsKeeper::WriteValues(platform::SettingsStore& registry, const SettingsToSave& settings,
                                 const std::vector<std::uint8_t>& protectedKey) {
    for (const SettingRow& row : SettingRows()) {
        // A value that the IT department fixed stays the policy's: the user's own stays as it was.
        if (Holds(administered_.fixed, row))
            continue;
        const bool protectedValue = row.home == Home::ProtectedInSettingsKey;
        if (row.home != Home::SettingsKey && !protectedValue)
            continue;
        std::visit(Overloaded{[&](const NumberSetting& type) {
                                  if (type.shown)
                                      registry.WriteInteger(row.name, settings.*type.shown);
                              },
                              [&](const FlagSetting& type) {
                                  if (type.shown)
                                      registry.WriteBool(row.name, settings.*type.shown);
                              },
                              [&](const TextSetting& type) {
                                  if (protectedValue)
                                      registry.WriteBinary(row.name, protectedKey);
                                  else if (type.shown)
                                      registry.WriteString(row.name, settings.*type.shown);
                              }},
                   row.type);
    }
}

void SettingsKeeper::ForgetExecutable() {
    std::unique_ptr<platform::SettingsStore> registry = OpenStore(StoreAccess::Write);
    if (registry->OpenKey(kSettingsKey, true))
        registry->DeleteValue(NameOf(Setting::Executable));
    registry->CloseKey();
    WriteAutostart(false, {});
}

void SettingsKeeper::WriteAutostart(bool enabled, const std::string& path) {
    if (enabled) {
        autostart_.Enable(path);
        return;
    }
    try {
        if (autostart_.Exists())
            autostart_.Disable();
    } catch (const std::exception&) {
        // A stale autostart entry that cannot be removed is not worth an error report.
    }
}

std::optional<std::string> ApiKeyFromSettingsIni(const std::string& executablePath) {
    const std::filesystem::path iniPath = platform::Utf8Path(executablePath).parent_path() / "settings.ini";
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(iniPath, ignored))
        return std::nullopt;
    const platform::IniFile ini(platform::PathText(iniPath));
    if (!ini.ValueExists("Anwender", "API"))
        return std::nullopt;
    return ini.ReadString("Anwender", "API", "");
}
