// The custom action of the MSI package that refuses a PROXY or SERVICEURL property with a user
// name or password before anything is written: the presets stand in
// HKLM\Software\Brevant\Taskvale, which every user of the machine can read. The credentials of an
// address reach up to its last "@", as the program reads it, so any "@" means some. The message
// goes where Windows Installer puts errors: into a box where the installation shows one, and into
// the log of msiexec /l in any case.
#include <windows.h>

#include <msiquery.h>

#include <string>

namespace {

struct Refusal {
    const wchar_t* property;
    const wchar_t* message;
};

constexpr Refusal kRefusals[] = {
    {L"PROXY",
     L"Die Eigenschaft PROXY darf weder Benutzernamen noch Kennwort enthalten, nur http://host:port: "
     L"Die Voreinstellungen des Computers kann jeder seiner Benutzer lesen. (PROXY must carry no "
     L"user name or password, only http://host:port: every user of the machine can read its "
     L"presets.)"},
    {L"SERVICEURL",
     L"Die Eigenschaft SERVICEURL darf weder Benutzernamen noch Kennwort enthalten, nur https://host:port: "
     L"Die Voreinstellungen des Computers kann jeder seiner Benutzer lesen. (SERVICEURL must carry no user "
     L"name or password, only https://host:port: every user of the machine can read its presets.)"},
};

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

bool CarriesCredentials(MSIHANDLE installation, const wchar_t* name) {
    std::wstring address = Property(installation, name);
    const bool credentials = address.find(L'@') != std::wstring::npos;
    SecureZeroMemory(address.data(), address.size() * sizeof(wchar_t));
    return credentials;
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall RefuseAddressCredentials(MSIHANDLE installation) {
    for (const Refusal& refusal : kRefusals) {
        if (!CarriesCredentials(installation, refusal.property))
            continue;
        const MSIHANDLE message = MsiCreateRecord(1);
        MsiRecordSetStringW(message, 0, refusal.message);
        MsiProcessMessage(installation,
                          static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), message);
        MsiCloseHandle(message);
        return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}
