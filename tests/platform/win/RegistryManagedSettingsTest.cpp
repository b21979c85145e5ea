// What the IT department writes into the registry, as the program reads it: the policies of the
// machine over the user's, the machine's presets, the MSI's installation folder and the machine's
// autostart value.
#include "platform/ManagedSettingsSource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ManagedValue;

const wchar_t* const kPolicyPath = L"Software\\Policies\\Brevant\\Taskvale";
// The parent of the installation key below, so a reader of presets meets that subkey as well.
const wchar_t* const kPresetPath = L"Software\\Brevant\\Taskvale";
const wchar_t* const kInstallationPath = L"Software\\Brevant\\Taskvale\\Installation";
const wchar_t* const kRunPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Creates the key with any missing parents, then sets one value. The 64-bit view is named so that
// a 32-bit build writes to the same place. Writing below HKEY_LOCAL_MACHINE needs administrator
// rights. A failed ASSERT leaves only this helper; the test that called it goes on.
void Write(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}
void WriteDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    Write(root, path, name, REG_DWORD, &value, sizeof value);
}
void WriteText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    Write(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The test prefix's machine keys start and end empty.
class RegistryManagedSettings : public testing::Test {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Brevant");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Policies\\Brevant");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Brevant");
        HKEY run = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunPath, 0, KEY_WRITE | KEY_WOW64_64KEY, &run) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(run, L"Harbolt");
            RegCloseKey(run);
        }
    }
    std::unique_ptr<platform::ManagedSettingsSource> source = platform::OpenManagedSettings();
};

TEST_F(RegistryManagedSettings, TheMachinesPolicyWinsOverTheUsersAndEachValueKeepsItsType) {
    // The same name under both roots with different data, so the result shows which one won: 30 is
    // the machine's, 5 the user's.
    WriteDword(HKEY_LOCAL_MACHINE, kPolicyPath, L"Tray_Interval", 30);
    WriteDword(HKEY_CURRENT_USER, kPolicyPath, L"Tray_Interval", 5);
    WriteDword(HKEY_CURRENT_USER, kPolicyPath, L"CheckSingle", 0xFFFFFFFF);
    WriteText(HKEY_CURRENT_USER, kPolicyPath, L"ProxyAddress", L"http://proxy.corp:3128");
    const BYTE bytes[] = {1, 2, 3};
    // A type that is neither number nor text must still be reported, with its name, rather than
    // dropped.
    Write(HKEY_LOCAL_MACHINE, kPolicyPath, L"Autostart", REG_BINARY, bytes, sizeof bytes);
    WriteDword(HKEY_LOCAL_MACHINE, kPresetPath, L"Tray_ShowEvery", 1);

    const platform::ManagedValues policies = source->Policies();
    // Five policy values were written but four names remain, because Tray_Interval stands under
    // both roots. The preset written last must not appear among them.
    ASSERT_EQ(policies.size(), 4u);
    EXPECT_EQ(policies.at("Tray_Interval").type, ManagedValue::Type::Integer);
    EXPECT_EQ(policies.at("Tray_Interval").integer, 30);
    EXPECT_EQ(policies.at("CheckSingle").integer, -1); // as the store reads a REG_DWORD
    EXPECT_EQ(policies.at("ProxyAddress").type, ManagedValue::Type::Text);
    EXPECT_EQ(policies.at("ProxyAddress").text, "http://proxy.corp:3128");
    EXPECT_EQ(policies.at("Autostart").type, ManagedValue::Type::Other);
    EXPECT_EQ(policies.at("Autostart").typeName, "REG_BINARY");

    const platform::ManagedValues presets = source->Presets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets.at("Tray_ShowEvery").integer, 1);
}

TEST_F(RegistryManagedSettings, TheInstallationAndTheMachinesAutostartNameTheProgramAsWindowsComparesPaths) {
    EXPECT_FALSE(source->InstalledForMachine("C:\\Program Files\\Taskvale-Zaza\\taskvale-zaza.exe"));
    WriteText(HKEY_LOCAL_MACHINE, kInstallationPath, L"Folder", L"C:\\Program Files\\Taskvale-Zaza\\");
    WriteText(HKEY_LOCAL_MACHINE, kRunPath, L"Harbolt",
              L"\"C:\\Program Files\\Taskvale-Zaza\\taskvale-zaza.exe\"");
    const struct {
        const char* program;
        bool installed;
    } cases[] = {
        {"C:\\Program Files\\Taskvale-Zaza\\taskvale-zaza.exe", true},
        {"c:\\PROGRAM FILES\\taskvale-zaza\\TASKVALE-ZAZA.EXE", true},
        {"C:\\Program Files\\Taskvale-Zaza\\Neu\\taskvale-zaza.exe", false},
        {"C:\\Program Files\\Taskvale-Zaza-Kopie\\taskvale-zaza.exe", false},
        {"C:\\users\\eva\\Downloads\\taskvale-zaza.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(source->InstalledForMachine(c.program), c.installed);
        EXPECT_EQ(source->MachineAutostartStarts(c.program), c.installed);
    }
    // The installation's subkey holds no preset.
    EXPECT_TRUE(source->Presets().empty());
}

} // namespace
