#include "platform/ManagedSettingsSource.h"
#include "platform/win/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace platform {

namespace {

using win::Utf8;
using win::Wide;

constexpr wchar_t kPolicyKey[] = L"Software\\Policies\\Brevant\\Taskvale";
constexpr wchar_t kPresetKey[] = L"Software\\Brevant\\Taskvale";
constexpr wchar_t kInstallationKey[] = L"Software\\Brevant\\Taskvale\\Installation";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// A policy key holds a handful of values; longer texts than a path are no setting of ours.
constexpr DWORD kMaxValues = 64;
constexpr DWORD kMaxDataBytes = 4096;

// Holds one registry handle for a scope. A key that is missing or refused leaves get() null, which
// callers test before use.
class OpenKey {
public:
    OpenKey(HKEY root, const wchar_t* path) {
        // KEY_WOW64_64KEY makes a 32-bit build see the same keys as a 64-bit one, not the
        // redirected copies.
        if (RegOpenKeyExW(root, path, 0, KEY_READ | KEY_WOW64_64KEY, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~OpenKey() {
        if (key_)
            RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::string TypeName(DWORD type) {
    switch (type) {
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_QWORD:
        return "REG_QWORD";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    default:
        return "registry type " + std::to_string(type);
    }
}

// Registry text may be stored with no terminator or with several, so the length comes from the
// byte count: 6 bytes holding "ab" and a null give 3 characters, then 2 once the null is dropped.
std::wstring TextOf(const BYTE* data, DWORD size) {
    std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// A value of an unexpected type or size still gets an entry, with its type name but no content, so
// it differs from a value that is absent.
ManagedValues ReadValues(HKEY root, const wchar_t* path) {
    ManagedValues values;
    OpenKey key(root, path);
    if (!key.get())
        return values;
    for (DWORD index = 0; index < kMaxValues; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        DWORD dataSize = 0;
        DWORD type = 0;
        // Passing no data buffer yields just name, type and size, so an oversized value is
        // recognised before its data is copied.
        const LONG status =
            RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, nullptr, &dataSize);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // A name of more than 255 characters fails here; going on to the next index keeps the
        // values after it readable.
        if (status != ERROR_SUCCESS)
            continue;
        const std::wstring valueName(name, nameLength);
        ManagedValue value;
        value.typeName = TypeName(type);
        BYTE data[kMaxDataBytes];
        if (dataSize > sizeof data) {
            value.typeName += " of more than " + std::to_string(kMaxDataBytes) + " bytes";
        } else if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, data, &dataSize) !=
                   ERROR_SUCCESS) {
            // The value was deleted, or outgrew the size measured above, since it was enumerated.
            continue;
        } else if (type == REG_DWORD && dataSize == sizeof(DWORD)) {
            value.type = ManagedValue::Type::Integer;
            // As the store reads a REG_DWORD: signed, so that 0xFFFFFFFF is -1 ("no action").
            value.integer = static_cast<std::int32_t>(*reinterpret_cast<const DWORD*>(data));
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            value.type = ManagedValue::Type::Text;
            value.text = Utf8(TextOf(data, dataSize));
        }
        values[Utf8(valueName)] = std::move(value);
    }
    return values;
}

std::wstring ReadText(HKEY root, const wchar_t* path, const wchar_t* name) {
    OpenKey key(root, path);
    wchar_t text[MAX_PATH * 2] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    if (!key.get() ||
        RegGetValueW(key.get(), nullptr, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return {};
    return text;
}

// Paths compare as Windows compares them: without regard to case, in their long full form.
std::wstring Comparable(std::wstring path) {
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    wchar_t full[MAX_PATH * 2];
    // A buffer that is too small returns the length needed and a failure returns 0; either way the
    // path stays as it was.
    if (const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
        length && length < MAX_PATH * 2)
        path.assign(full, length);
    wchar_t longer[MAX_PATH * 2];
    // Expands short names such as PROGRA~1, which takes an existing file; a path that does not
    // exist keeps its full form.
    if (const DWORD length = GetLongPathNameW(path.c_str(), longer, MAX_PATH * 2);
        length && length < MAX_PATH * 2)
        path.assign(longer, length);
    std::transform(path.begin(), path.end(), path.begin(), [](wchar_t c) { return std::towlower(c); });
    return path;
}

class RegistryManagedSettings : public ManagedSettingsSource {
public:
    ManagedValues Policies() override {
        ManagedValues values = ReadValues(HKEY_LOCAL_MACHINE, kPolicyKey);
        // emplace leaves an existing entry alone, so even a machine value of an unusable type
        // hides the user's value of that name.
        for (auto& [name, value] : ReadValues(HKEY_CURRENT_USER, kPolicyKey))
            values.emplace(name, std::move(value)); // the machine's value wins
        return values;
    }

    ManagedValues Presets() override {
        ManagedValues values = ReadValues(HKEY_LOCAL_MACHINE, kPresetKey);
        return values;
    }

    bool InstalledForMachine(const std::string& executablePath) override {
        const std::wstring folder = ReadText(HKEY_LOCAL_MACHINE, kInstallationKey, L"Folder");
        if (folder.empty())
            return false;
        std::wstring program = Comparable(Wide(executablePath));
        std::wstring installed = Comparable(folder);
        // Without the closing backslash, folder c:\app would also match c:\app2\x.exe.
        if (!installed.empty() && installed.back() != L'\\')
            installed += L'\\';
        return program.size() > installed.size() && program.compare(0, installed.size(), installed) == 0 &&
               program.find(L'\\', installed.size()) == std::wstring::npos;
    }

    bool MachineAutostartStarts(const std::string& executablePath) override {
        const std::wstring command = ReadText(HKEY_LOCAL_MACHINE, kRunKey, L"Harbolt");
        // Two empty paths would compare equal, so a missing autostart value is ruled out first.
        return !command.empty() && Comparable(command) == Comparable(Wide(executablePath));
    }
};

} // namespace

std::unique_ptr<ManagedSettingsSource> OpenManagedSettings() {
    return std::make_unique<RegistryManagedSettings>();
}

} // namespace platform
