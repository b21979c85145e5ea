#include "shell/SettingsKeeper.h"

#include "platform/Autostart.h"
#include "platform/DataProtection.h"
#include "platform/IniFile.h"
#include "platform/Utf8Path.h"
#include "service/ApiSession.h"
#include "shell/SettingsPolicy.h"

#include <filesystem>

using platform::StoreAccess;
using platform::ValueType;

namespace {

// Reads one value when it exists; its error goes to `errors` and leaves it empty.
template <class T, class Read>
std::optional<T> ReadIfStored(platform::SettingsStore& registry, const char* name, Read read,
                              std::vector<std::string>& errors) {
    try {
        if (registry.ValueExists(name))
            return read(name);
    } catch (const std::exception& error) {
        errors.emplace_back(error.what());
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

std::optional<std::string> SettingsKeeper::StoredApiKey() {
    const std::string name = "API-Key";
    if (!loading_->ValueExists(name))
        return std::nullopt;
    std::string key;
    if (loading_->GetValueType(name) == ValueType::String) {
        key = loading_->ReadString(name);
    } else {
        std::optional<std::string> plain = protection_.Unprotect(loading_->ReadBinary(name), name);
        TakeNoticesOf(protection_);
        if (!plain)
            return std::nullopt;
        key = std::move(*plain);
    }
    if (!Projectapi::ApiSession::KeyUsable(key, Projectapi::ApiSession::KeyUse::Stored))
        return std::nullopt;
    return key;
}

StoredSettings SettingsKeeper::LoadRemaining(std::vector<std::string>& errors) {
    platform::SettingsStore& registry = *loading_;
    const auto integer = [&](const char* name) { return registry.ReadInteger(name); };
    const auto flag = [&](const char* name) { return registry.ReadBool(name); };
    StoredSettings loaded;
    loaded.interval = ReadIfStored<std::int32_t>(registry, "Tray_Interval", integer, errors);
    loaded.showEvery = ReadIfStored<bool>(registry, "Tray_ShowEvery", flag, errors);
    loaded.openEveryUpdate = ReadIfStored<bool>(registry, "Tray_OpenEveryUpdate", flag, errors);
    loaded.checkSingle = ReadIfStored<std::int32_t>(registry, "CheckSingle", integer, errors);
    loaded.checkDouble = ReadIfStored<std::int32_t>(registry, "CheckDouble", integer, errors);
    return WithAdministered(loaded, administered_);
}

void SettingsKeeper::CloseAfterLoading() {
    if (loading_)
        loading_->CloseKey();
    loading_.reset();
}

bool SettingsKeeper::AutostartStarts(const std::string& executablePath) {
    return autostart_.Starts(executablePath);
}

void SettingsKeeper::Save(const SettingsToSave& settings, const std::string& targetPath) {
    std::unique_ptr<platform::SettingsStore> registry = OpenStore(StoreAccess::Write);
    // A key that cannot be opened ends the save as a refused write does: nothing after it may
    // act as if the settings, the API key above all, were stored.
    platform::OpenKeyForWriting(*registry, kSettingsKey);
    const std::vector<std::uint8_t> protectedKey = protection_.Protect(settings.apiKey, "API-Key");
    TakeNoticesOf(protection_);
    registry->WriteBinary("API-Key", protectedKey);
    // A value that the IT department fixed stays the policy's: the user's own stays as it was.
    const StoredSettings& fixed = administered_.fixed.settings;
    if (!fixed.interval)
        registry->WriteInteger("Tray_Interval", settings.interval);
    if (!fixed.showEvery)
        registry->WriteBool("Tray_ShowEvery", settings.showEvery);
    if (!fixed.openEveryUpdate)
        registry->WriteBool("Tray_OpenEveryUpdate", settings.openEveryUpdate);
    if (!fixed.checkSingle)
        registry->WriteInteger("CheckSingle", settings.checkSingle);
    if (!fixed.checkDouble)
        registry->WriteInteger("CheckDouble", settings.checkDouble);
    registry->WriteString("executable", targetPath);
    registry->CloseKey();
    // The machine's entry starts the program for every user; one of the user's own would only
    // start it a second time. A policy's value is what the page shows, and so is saved.
    WriteAutostart(settings.autostart && !administered_.machineAutostart, targetPath);
}

void SettingsKeeper::ForgetExecutable() {
    std::unique_ptr<platform::SettingsStore> registry = OpenStore(StoreAccess::Write);
    if (registry->OpenKey(kSettingsKey, true))
        registry->DeleteValue("executable");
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
    const platform::IniFile ini(platform::Utf8Text(iniPath));
    if (!ini.ValueExists("Anwender", "API"))
        return std::nullopt;
    return ini.ReadString("Anwender", "API", "");
}
