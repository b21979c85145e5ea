#pragma once

#include "platform/SettingsStore.h"
#include "platform/posix/XdgAutostartFolder.h"

#include <filesystem>
#include <map>

namespace platform::posix {

// The registry's operations on one JSON document per user. Each key is a member named by
// its path, holding the key's values as {"type": "REG_SZ"|"REG_DWORD"|"REG_BINARY",
// "data": ...}. The Windows autostart key is the desktop's autostart folder instead.
// Like the registry, the document forgives what a person or another program put there: a
// value of another type, or one that makes no sense, fails alone when it is read and is
// written back unchanged. Only a document that is not an object of objects is set aside.
class JsonSettingsStore final : public SettingsStore {
public:
    JsonSettingsStore(std::filesystem::path configHome, StoreAccess access);

    bool OpenKey(const std::string& key, bool canCreate) override;
    bool OpenKeyReadOnly(const std::string& key) override;
    void CloseKey() override;

    bool ValueExists(const std::string& name) override;
    std::optional<ValueType> GetValueType(const std::string& name) override;

    std::string ReadString(const std::string& name) override;
    std::int32_t ReadInteger(const std::string& name) override;
    bool ReadBool(const std::string& name) override;
    std::vector<std::uint8_t> ReadBinary(const std::string& name) override;

    void WriteString(const std::string& name, const std::string& value) override;
    void WriteInteger(const std::string& name, std::int32_t value) override;
    void WriteBool(const std::string& name, bool value) override;
    void WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override;

    bool DeleteValue(const std::string& name) override;
    std::string LastFailure() const override;

    struct StoredValue {
        // Empty for a value that no read accepts: a type this program does not use, or
        // a malformed value.
        std::optional<ValueType> type = ValueType::String;
        std::string text;
        std::uint32_t number = 0;
        std::vector<std::uint8_t> bytes;
        // The value's JSON as found, for one that this program did not write: it goes back
        // into the file unchanged.
        std::string asFound;
    };
    // Registry names compare without regard to case.
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Values = std::map<std::string, StoredValue, NoCaseLess>;
    using Keys = std::map<std::string, Values, NoCaseLess>;

private:
    enum class OpenedKey { None, Settings, Autostart };

    void Load();
    bool Open(const std::string& key, bool canCreate, bool readOnly);
    const StoredValue* Find(const std::string& name) const;
    const StoredValue& FindTyped(const std::string& name, ValueType type) const;
    void Write(const std::string& name, StoredValue value);
    bool Save(const Keys& keys);

    std::filesystem::path file_;
    XdgAutostartFolder autostart_;
    StoreAccess access_;
    bool usable_ = false;
    Keys keys_;
    OpenedKey opened_ = OpenedKey::None;
    std::string openedPath_;
    bool openedReadOnly_ = true;
    std::string lastFailure_;
};

} // namespace platform::posix
