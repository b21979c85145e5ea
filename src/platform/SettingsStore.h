#pragma once

#include "platform/Notices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The access rights that the settings code asks for, with the registry's masks.
enum class StoreAccess : std::uint32_t {
    Read = 0x20019,  // KEY_READ
    Write = 0x20106, // KEY_WRITE | KEY_WOW64_64KEY
};

enum class RootKey { CurrentUser };

// REG_SZ, REG_DWORD and REG_BINARY.
enum class ValueType { String, DWord, Binary };

// A read of a value of another type than the one asked for, or a write that the store
// refuses. The message names the value.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static constexpr const char* kind = "ERegistryException";
};

// Per-user settings with the registry's operations: one key open at a time, values
// typed. Key paths are written as the registry writes them, "\Software\Brevant\Taskvale"
// (the leading backslash is optional). A value of a type that no operation here reads
// exists, but has no ValueType, and every read of it throws.
class SettingsStore : public Notices {
public:
    virtual ~SettingsStore() = default;

    // Opens the key, creating it (empty) when canCreate is set and it is missing.
    virtual bool OpenKey(const std::string& key, bool canCreate) = 0;
    virtual bool OpenKeyReadOnly(const std::string& key) = 0;
    virtual void CloseKey() = 0;

    virtual bool ValueExists(const std::string& name) = 0;
    virtual std::optional<ValueType> GetValueType(const std::string& name) = 0;

    // Reads throw StoreError when the value holds another type.
    virtual std::string ReadString(const std::string& name) = 0;
    virtual std::int32_t ReadInteger(const std::string& name) = 0;
    virtual bool ReadBool(const std::string& name) = 0;
    virtual std::vector<std::uint8_t> ReadBinary(const std::string& name) = 0;

    // Writes throw StoreError when the store refuses them (no key open, read-only, I/O).
    virtual void WriteString(const std::string& name, const std::string& value) = 0;
    virtual void WriteInteger(const std::string& name, std::int32_t value) = 0;
    virtual void WriteBool(const std::string& name, bool value) = 0;
    virtual void WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) = 0;

    virtual bool DeleteValue(const std::string& name) = 0;

    // Why the last OpenKey or write failed, where the store knows more than that it did
    // ("<file>: <reason>"); empty otherwise.
    virtual std::string LastFailure() const { return {}; }
};

// Opens `key` for writing, creating it when it is missing. A refusal throws StoreError naming
// the key and the store's reason, so that nothing after it acts as if its writes were done.
inline void OpenKeyForWriting(SettingsStore& store, const std::string& key) {
    if (store.OpenKey(key, true))
        return;
    const std::string reason = store.LastFailure();
    throw StoreError("Failed to open key \"" + key + "\"" +
                     (reason.empty() ? std::string() : " (" + reason + ")"));
}

// Opens this platform's per-user store: the registry on Windows; on Linux the JSON
// document $XDG_CONFIG_HOME/Brevant/Taskvale.json. The autostart entry has an interface of
// its own (Autostart.h).
std::unique_ptr<SettingsStore> OpenSettingsStore(RootKey root, StoreAccess access);

} // namespace platform
