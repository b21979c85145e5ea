/*
 * Keeps settings as values of one open registry key under HKEY_CURRENT_USER. A caller opens a key
 * first, then reads, writes or deletes values by name; opening another key closes the one before.
 * Reads share Query, which fetches type and raw bytes for the typed readers to check and convert,
 * and writes share Set. With no key open, queries find nothing, deletion returns false and writes
 * throw StoreError.
 */
#include "platform/SettingsStore.h"
#include "platform/win/WideText.h"

#include <windows.h>

#include <cstring>

namespace platform {

namespace {

// The constructor casts StoreAccess straight to REGSAM, so the enumerators must equal the Windows
// masks; a changed enumerator stops the build here.
static_assert(static_cast<REGSAM>(StoreAccess::Read) == KEY_READ);
static_assert(static_cast<REGSAM>(StoreAccess::Write) == (KEY_WRITE | KEY_WOW64_64KEY));

std::string InvalidTypeMessage(const std::string& name) {
    return "Invalid registry data type: \"" + name + "\"";
}

std::string RefusedWriteMessage(const std::string& name) {
    return "Failed to set data for value \"" + name + "\"";
}

// Key paths are always taken from HKEY_CURRENT_USER, with or without the leading "\".
std::wstring KeyPath(const std::string& key) {
    // "\\Software\\X" becomes "Software\\X"; a key of backslashes alone, or an empty one, gives an
    // empty path.
    const auto first = key.find_first_not_of('\\');
    return first == std::string::npos ? std::wstring() : win::Wide(key.substr(first));
}

class RegistrySettingsStore final : public SettingsStore {
public:
    explicit RegistrySettingsStore(StoreAccess access) : access_(static_cast<REGSAM>(access)) {}
    // Within a destructor this call runs this class's own CloseKey.
    ~RegistrySettingsStore() override { CloseKey(); }

    bool OpenKey(const std::string& key, bool canCreate) override {
        // Closing comes first because the calls below overwrite key_, which would leak the old
        // handle. A failed open therefore leaves the store with no key, not with the previous one.
        CloseKey();
        const std::wstring path = KeyPath(key);
        // RegCreateKeyExW also opens a key that already exists, so canCreate does not mean the key
        // is new.
        const LONG result = canCreate
                                ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                                  REG_OPTION_NON_VOLATILE, access_, nullptr, &key_, nullptr)
                                : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access_, &key_);
        if (result != ERROR_SUCCESS)
            key_ = nullptr;
        return key_ != nullptr;
    }

    bool OpenKeyReadOnly(const std::string& key) override {
        CloseKey();
        // KEY_WRITE includes no right to query values, so a store made for writing needs KEY_READ
        // here. The registry view is carried over from access_, so both ways of opening look in
        // the same place.
        const REGSAM view = access_ & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(key).c_str(), 0, KEY_READ | view, &key_) !=
            ERROR_SUCCESS)
            key_ = nullptr;
        return key_ != nullptr;
    }

    void CloseKey() override {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

    bool ValueExists(const std::string& name) override { return Query(name).has_value(); }

    // Empty for a missing value and also for a type outside ValueType: a REG_QWORD exists for
    // ValueExists but has no type here.
    std::optional<ValueType> GetValueType(const std::string& name) override {
        const auto value = Query(name);
        if (!value)
            return std::nullopt;
        switch (value->type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            return ValueType::String;
        case REG_DWORD:
            return ValueType::DWord;
        case REG_BINARY:
            return ValueType::Binary;
        default:
            return std::nullopt;
        }
    }

    // As TRegistry does: a missing text or binary value reads as empty, a missing number
    // is an error.
    std::string ReadString(const std::string& name) override {
        const auto value = Query(name);
        if (!value)
            return {};
        if (value->type != REG_SZ && value->type != REG_EXPAND_SZ)
            throw StoreError(InvalidTypeMessage(name));
        // Counting whole characters drops an odd last byte: 7 bytes give 3 characters.
        std::wstring text(value->data.size() / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), value->data.data(), text.size() * sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return win::Utf8(text);
    }

    std::int32_t ReadInteger(const std::string& name) override {
        const auto value = Query(name);
        // A missing value, a wrong type and a wrong size throw the same error.
        if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD))
            throw StoreError(InvalidTypeMessage(name));
        DWORD number = 0;
        std::memcpy(&number, value->data.data(), sizeof number);
        // The bits are kept and read as signed, so 0xFFFFFFFF gives -1, the reverse of
        // WriteInteger.
        return static_cast<std::int32_t>(number);
    }

    bool ReadBool(const std::string& name) override { return ReadInteger(name) != 0; }

    // A missing value and a stored empty one both come back as an empty vector.
    std::vector<std::uint8_t> ReadBinary(const std::string& name) override {
        const auto value = Query(name);
        if (!value)
            return {};
        if (value->type != REG_BINARY)
            throw StoreError(InvalidTypeMessage(name));
        return value->data;
    }

    void WriteString(const std::string& name, const std::string& value) override {
        const std::wstring text = win::Wide(value);
        // The size is in bytes and includes the terminator: "ab" is stored as (2 + 1) * 2 = 6
        // bytes.
        Set(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
    }

    void WriteInteger(const std::string& name, std::int32_t value) override {
        const DWORD number = static_cast<DWORD>(value);
        Set(name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }

    void WriteBool(const std::string& name, bool value) override { WriteInteger(name, value ? 1 : 0); }

    void WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override {
        Set(name, REG_BINARY, value.data(), value.size());
    }

    // Deleting a value that does not exist returns false and does not throw.
    bool DeleteValue(const std::string& name) override {
        return key_ && RegDeleteValueW(key_, win::Wide(name).c_str()) == ERROR_SUCCESS;
    }

private:
    struct RawValue {
        DWORD type = REG_NONE;
        std::vector<std::uint8_t> data;
    };

    // The first call obtains just the size, the second the data. A value deleted in between ends
    // the loop and counts as missing.
    std::optional<RawValue> Query(const std::string& name) const {
        if (!key_)
            return std::nullopt;
        const std::wstring wideName = win::Wide(name);
        RawValue value;
        DWORD size = 0;
        LONG result = RegQueryValueExW(key_, wideName.c_str(), nullptr, &value.type, nullptr, &size);
        // The value may grow between the two calls; ask again until it fits.
        while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
            value.data.resize(size);
            result = RegQueryValueExW(key_, wideName.c_str(), nullptr, &value.type, value.data.data(), &size);
            if (result == ERROR_SUCCESS) {
                // The value may have shrunk since it was measured, so the buffer is cut to what
                // was really read.
                value.data.resize(size);
                return value;
            }
        }
        return std::nullopt;
    }

    void Set(const std::string& name, DWORD type, const BYTE* data, std::size_t size) {
        if (!key_ || RegSetValueExW(key_, win::Wide(name).c_str(), 0, type, data, static_cast<DWORD>(size)) !=
                         ERROR_SUCCESS)
            throw StoreError(RefusedWriteMessage(name));
    }

    REGSAM access_;
    HKEY key_ = nullptr;
};

} // namespace

// The store starts with no key open; OpenKey or OpenKeyReadOnly must succeed before values can be
// reached.
std::unique_ptr<SettingsStore> OpenSettingsStore(RootKey, StoreAccess access) {
    return std::make_unique<RegistrySettingsStore>(access);
}

} // namespace platform
