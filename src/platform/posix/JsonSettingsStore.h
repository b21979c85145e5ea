#pragma once

#include "platform/SettingsStore.h"
#include "platform/posix/SettingsDocument.h"

#include <filesystem>
#include <functional>

namespace platform::posix {

// The registry's operations on one JSON document per user (see SettingsDocument).
// Like the registry, the document forgives what a person or another program put there: a
// value of another type, or one that makes no sense, fails alone when it is read and is
// written back unchanged. Only a document that is not an object of objects is set aside.
// Like the registry, each write changes only its own value: it reads the document afresh
// under a lock and leaves what other processes wrote meanwhile. A document that is a link
// is written through to the link's target. One that cannot be read is never replaced or
// set aside; a store opened for reading says so once.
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

private:
    // Changes the document read afresh; false when there was nothing to change.
    using Change = std::function<bool(Keys&)>;
    enum class Saved { Changed, Unchanged, Failed };

    void Load();
    bool Open(const std::string& key, bool canCreate, bool readOnly);
    const StoredValue* Find(const std::string& name) const;
    const StoredValue& FindTyped(const std::string& name, ValueType type) const;
    void Write(const std::string& name, StoredValue value);
    Saved Save(const Change& change);
    Saved SaveOnce(const Change& change, bool& raced);
    Saved Fail(const std::string& reason);
    void SayUnreadable(const std::string& reason);

    std::filesystem::path file_;
    StoreAccess access_;
    bool usable_ = false;
    Keys keys_;
    bool opened_ = false;
    std::string openedPath_;
    bool openedReadOnly_ = true;
    std::string lastFailure_;
};

} // namespace platform::posix
