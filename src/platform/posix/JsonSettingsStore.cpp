#include "platform/posix/JsonSettingsStore.h"

#include "platform/posix/PosixFiles.h"

#include <boost/json.hpp>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace platform::posix {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

constexpr const char* kAutostartKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "\Software\Brevant\Taskvale\" and "Software\Brevant\Taskvale" are the same key.
std::string NormalizedKeyPath(const std::string& key) {
    const auto first = key.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    return key.substr(first, key.find_last_not_of('\\') - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return !JsonSettingsStore::NoCaseLess{}(a, b) && !JsonSettingsStore::NoCaseLess{}(b, a);
}

std::string TypeName(ValueType type) {
    switch (type) {
    case ValueType::String:
        return "REG_SZ";
    case ValueType::DWord:
        return "REG_DWORD";
    case ValueType::Binary:
        return "REG_BINARY";
    }
    return {};
}

std::optional<ValueType> TypeFromName(std::string_view name) {
    for (ValueType type : {ValueType::String, ValueType::DWord, ValueType::Binary})
        if (name == TypeName(type))
            return type;
    return std::nullopt;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    const auto padding = static_cast<std::size_t>(
        std::count(text.end() - std::min<std::size_t>(2, text.size()), text.end(), '='));
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

// A DWORD as the registry holds it: any integer from -2^31 to 2^32-1, a negative one in
// two's complement, so that a hand-written -1 reads as 0xFFFFFFFF.
std::optional<std::uint32_t> DwordFromJson(const json::value& data) {
    if (data.is_uint64())
        return data.get_uint64() <= 0xFFFFFFFFu ? std::optional(static_cast<std::uint32_t>(data.get_uint64()))
                                                : std::nullopt;
    if (data.is_int64() && data.get_int64() >= std::numeric_limits<std::int32_t>::min() &&
        data.get_int64() <= 0xFFFFFFFF)
        return static_cast<std::uint32_t>(data.get_int64());
    return std::nullopt;
}

JsonSettingsStore::StoredValue ValueFromJson(const json::value& item) {
    JsonSettingsStore::StoredValue unreadable;
    unreadable.type = std::nullopt;
    unreadable.asFound = json::serialize(item);
    const json::object* object = item.if_object();
    const json::value* type = object ? object->if_contains("type") : nullptr;
    const json::value* data = object ? object->if_contains("data") : nullptr;
    if (!type || !data || !type->is_string())
        return unreadable;
    // The registry reads an expandable text as a text, unexpanded; the value itself stays
    // what it is.
    if (type->get_string() == "REG_EXPAND_SZ" && data->is_string()) {
        JsonSettingsStore::StoredValue text = unreadable;
        text.type = ValueType::String;
        text.text = std::string(data->get_string());
        return text;
    }
    const auto kind = TypeFromName(type->get_string());
    if (!kind)
        return unreadable;
    JsonSettingsStore::StoredValue value;
    value.type = *kind;
    switch (*kind) {
    case ValueType::String:
        if (!data->is_string())
            return unreadable;
        value.text = std::string(data->get_string());
        break;
    case ValueType::DWord: {
        const auto number = DwordFromJson(*data);
        if (!number)
            return unreadable;
        value.number = *number;
        break;
    }
    case ValueType::Binary: {
        auto bytes = data->is_string() ? FromBase64(data->get_string()) : std::nullopt;
        if (!bytes)
            return unreadable;
        value.bytes = std::move(*bytes);
        break;
    }
    }
    return value;
}

std::optional<JsonSettingsStore::Keys> ParseDocument(const std::string& text) {
    std::error_code error;
    const json::value document = json::parse(text, error);
    if (error || !document.is_object())
        return std::nullopt;
    JsonSettingsStore::Keys keys;
    for (const auto& [path, members] : document.get_object()) {
        if (!members.is_object())
            return std::nullopt;
        auto& values = keys[std::string(path)];
        for (const auto& [name, item] : members.get_object())
            values[std::string(name)] = ValueFromJson(item);
    }
    return keys;
}

std::string JsonText(const std::string& text) {
    return json::serialize(json::value(text));
}

// One key per block and one value per line, so that a person can read and edit the file.
std::string FormatDocument(const JsonSettingsStore::Keys& keys) {
    std::string text = "{";
    const char* keySeparator = "\n";
    for (const auto& [path, values] : keys) {
        text += keySeparator + std::string("    ") + JsonText(path) + ": {";
        const char* valueSeparator = "\n";
        for (const auto& [name, value] : values) {
            text += valueSeparator + std::string("        ") + JsonText(name) + ": ";
            valueSeparator = ",\n";
            if (!value.asFound.empty() || !value.type) {
                text += value.asFound;
                continue;
            }
            std::string data;
            switch (*value.type) {
            case ValueType::String:
                data = JsonText(value.text);
                break;
            case ValueType::DWord:
                data = std::to_string(value.number);
                break;
            case ValueType::Binary:
                data = JsonText(Base64(value.bytes));
                break;
            }
            text += "{\"type\": \"" + TypeName(*value.type) + "\", \"data\": " + data + "}";
        }
        text += values.empty() ? "}" : "\n    }";
        keySeparator = ",\n";
    }
    return text + (keys.empty() ? "}\n" : "\n}\n");
}

std::string InvalidTypeMessage(const std::string& name) {
    return "Invalid registry data type: \"" + name + "\"";
}

std::string RefusedWriteMessage(const std::string& name) {
    return "Failed to set data for value \"" + name + "\"";
}

// A person may keep notes or a copy beside the settings, but not a document that big.
constexpr std::size_t kLargestDocument = 1 << 20;

} // namespace

bool JsonSettingsStore::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

JsonSettingsStore::JsonSettingsStore(fs::path configHome, StoreAccess access)
    : file_(configHome.empty() ? fs::path() : configHome / "Brevant" / "Taskvale.json"),
      autostart_(configHome.empty() ? fs::path() : configHome / "autostart"), access_(access) {
    Load();
}

void JsonSettingsStore::Load() {
    if (file_.empty())
        return;
    RemoveStaleTemporaryFiles(file_);
    std::string text;
    switch (ReadWholeFile(file_, text, kLargestDocument)) {
    case ReadOutcome::Missing:
        usable_ = true;
        return;
    case ReadOutcome::Failed:
        lastFailure_ = FailureText(file_, errno);
        return;
    case ReadOutcome::TooLarge:
        break;
    case ReadOutcome::Read:
        if (auto keys = ParseDocument(text)) {
            keys_ = std::move(*keys);
            usable_ = true;
            return;
        }
        break;
    }
    // The broken file is kept for the user, never overwritten; start-up goes on with
    // empty settings and says so.
    const auto aside = MoveAside(file_, ".corrupt");
    if (!aside) {
        lastFailure_ = FailureText(file_, errno);
        return;
    }
    usable_ = true;
    Notify("Die Einstellungen in \"" + file_.string() + "\" waren nicht lesbar. Die Datei ist als \"" +
           aside->string() + "\" aufbewahrt; das Programm beginnt mit leeren Einstellungen.");
}

bool JsonSettingsStore::OpenKey(const std::string& key, bool canCreate) {
    return Open(key, canCreate, access_ == StoreAccess::Read);
}

bool JsonSettingsStore::OpenKeyReadOnly(const std::string& key) {
    return Open(key, false, true);
}

bool JsonSettingsStore::Open(const std::string& key, bool canCreate, bool readOnly) {
    CloseKey();
    const std::string path = NormalizedKeyPath(key);
    if (path.empty() || file_.empty())
        return false;
    if (SameName(path, kAutostartKey)) {
        opened_ = OpenedKey::Autostart;
    } else {
        if (!usable_)
            return false;
        const bool exists = std::any_of(keys_.begin(), keys_.end(), [&](const auto& entry) {
            return SameName(entry.first, path) ||
                   (entry.first.size() > path.size() && entry.first[path.size()] == '\\' &&
                    SameName(entry.first.substr(0, path.size()), path));
        });
        if (!exists) {
            if (!canCreate)
                return false;
            Keys changed = keys_;
            changed[path];
            if (!Save(changed))
                return false;
            keys_ = std::move(changed);
        }
        opened_ = OpenedKey::Settings;
    }
    openedPath_ = path;
    openedReadOnly_ = readOnly;
    return true;
}

void JsonSettingsStore::CloseKey() {
    opened_ = OpenedKey::None;
    openedPath_.clear();
    openedReadOnly_ = true;
}

const JsonSettingsStore::StoredValue* JsonSettingsStore::Find(const std::string& name) const {
    if (opened_ != OpenedKey::Settings)
        return nullptr;
    const auto key = keys_.find(openedPath_);
    if (key == keys_.end())
        return nullptr;
    const auto value = key->second.find(name);
    return value == key->second.end() ? nullptr : &value->second;
}

bool JsonSettingsStore::ValueExists(const std::string& name) {
    if (opened_ == OpenedKey::Autostart)
        return autostart_.Exists(name);
    return Find(name) != nullptr;
}

std::optional<ValueType> JsonSettingsStore::GetValueType(const std::string& name) {
    if (opened_ == OpenedKey::Autostart)
        return autostart_.Exists(name) ? std::optional(ValueType::String) : std::nullopt;
    const StoredValue* value = Find(name);
    return value ? value->type : std::nullopt;
}

const JsonSettingsStore::StoredValue& JsonSettingsStore::FindTyped(const std::string& name,
                                                                   ValueType type) const {
    const StoredValue* value = Find(name);
    if (!value || value->type != type)
        throw StoreError(InvalidTypeMessage(name));
    return *value;
}

// As with the registry, a missing text reads as empty, a missing number is an error.
std::string JsonSettingsStore::ReadString(const std::string& name) {
    if (opened_ == OpenedKey::Autostart)
        return autostart_.ReadProgram(name).value_or(std::string());
    if (!Find(name))
        return {};
    return FindTyped(name, ValueType::String).text;
}

std::int32_t JsonSettingsStore::ReadInteger(const std::string& name) {
    if (opened_ == OpenedKey::Autostart)
        throw StoreError(InvalidTypeMessage(name));
    return static_cast<std::int32_t>(FindTyped(name, ValueType::DWord).number);
}

bool JsonSettingsStore::ReadBool(const std::string& name) {
    return ReadInteger(name) != 0;
}

std::vector<std::uint8_t> JsonSettingsStore::ReadBinary(const std::string& name) {
    if (opened_ == OpenedKey::Autostart) {
        if (autostart_.Exists(name))
            throw StoreError(InvalidTypeMessage(name));
        return {};
    }
    if (!Find(name))
        return {};
    return FindTyped(name, ValueType::Binary).bytes;
}

void JsonSettingsStore::Write(const std::string& name, StoredValue value) {
    if (opened_ == OpenedKey::None || openedReadOnly_)
        throw StoreError(RefusedWriteMessage(name));
    if (opened_ == OpenedKey::Autostart) {
        if (value.type != ValueType::String || !autostart_.WriteProgram(name, value.text))
            throw StoreError(RefusedWriteMessage(name));
        return;
    }
    Keys changed = keys_;
    auto& values = changed[openedPath_];
    // A value keeps the spelling it was first written with.
    if (auto existing = values.find(name); existing != values.end())
        existing->second = std::move(value);
    else
        values.emplace(name, std::move(value));
    if (!Save(changed))
        throw StoreError(RefusedWriteMessage(name) + " (" + lastFailure_ + ")");
    keys_ = std::move(changed);
}

void JsonSettingsStore::WriteString(const std::string& name, const std::string& value) {
    StoredValue stored;
    stored.text = value;
    Write(name, std::move(stored));
}

void JsonSettingsStore::WriteInteger(const std::string& name, std::int32_t value) {
    StoredValue stored;
    stored.type = ValueType::DWord;
    stored.number = static_cast<std::uint32_t>(value);
    Write(name, std::move(stored));
}

void JsonSettingsStore::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void JsonSettingsStore::WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) {
    StoredValue stored;
    stored.type = ValueType::Binary;
    stored.bytes = value;
    Write(name, std::move(stored));
}

bool JsonSettingsStore::DeleteValue(const std::string& name) {
    if (opened_ == OpenedKey::None || openedReadOnly_)
        return false;
    if (opened_ == OpenedKey::Autostart)
        return autostart_.Remove(name);
    if (!Find(name))
        return false;
    Keys changed = keys_;
    changed[openedPath_].erase(name);
    if (!Save(changed))
        return false;
    keys_ = std::move(changed);
    return true;
}

bool JsonSettingsStore::Save(const Keys& keys) {
    if (CreateFolders(file_.parent_path(), 0700) && WriteFileAtomically(file_, FormatDocument(keys), 0600))
        return true;
    lastFailure_ = FailureText(file_, errno);
    return false;
}

std::string JsonSettingsStore::LastFailure() const {
    return lastFailure_;
}

} // namespace platform::posix

namespace platform {

std::unique_ptr<SettingsStore> OpenSettingsStore(RootKey, StoreAccess access) {
    return std::make_unique<posix::JsonSettingsStore>(posix::ConfigHome(), access);
}

} // namespace platform
