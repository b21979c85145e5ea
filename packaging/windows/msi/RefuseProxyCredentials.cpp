// The custom action of the MSI package that refuses a PROXY property with a user name or password
// before anything is written: the presets stand in HKLM\Software\Brevant\Taskvale, which every
// user of the machine can read. The credentials of an address reach up to its last "@", as the
// program reads it, so any "@" means some. The message goes where Windows Installer puts errors:
// into a box where the installation shows one, and into the log of msiexec /l in any case.
#include <windows.h>

#include <msiquery.h>

#include <string>

namespace {

constexpr wchar_t kRefusal[] =
    L"Die Eigenschaft PROXY darf weder Benutzernamen noch Kennwort enthalten, nur http://host:port: Die "
    L"Voreinstellungen des Computers kann jeder seiner Benutzer lesen. (PROXY must carry no user name or "
    L"password, only http://host:port: every user of the machine can read its presets.)";

std::wstring Property(MSIHANDLE installation, const wchar_t* name) {
    DWORD size = 0;
    wchar_t none[1] = L"";
    if (MsiGetPropertyW(installation, name, none, &size) != ERROR_MORE_DATA)
        return {};
    std::wstring value(size + 1, L'\0');
    size = static_cast<DWORD>(value.size());
    if (MsiGetPropertyW(installation, name, value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(size);
    return value;
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall RefuseProxyCredentials(MSIHANDLE installation) {
    std::wstring proxy = Property(installation, L"PROXY");
    const bool credentials = proxy.find(L'@') != std::wstring::npos;
    SecureZeroMemory(proxy.data(), proxy.size() * sizeof(wchar_t));
    if (!credentials)
        return ERROR_SUCCESS;
    const MSIHANDLE message = MsiCreateRecord(1);
    MsiRecordSetStringW(message, 0, kRefusal);
    MsiProcessMessage(installation, static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
                      message);
    MsiCloseHandle(message);
    return ERROR_INSTALL_FAILURE;
}
