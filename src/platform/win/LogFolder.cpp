#include "platform/LogFolder.h"

#include "platform/win/WideText.h"

#include <windows.h>

namespace platform {

std::string LogFolder() {
    wchar_t folder[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return {};
    return win::Utf8(std::wstring(folder, length)) + "\\Taskvale-Zaza\\logs";
}

std::string OperatingSystemName() {
    // GetVersionEx reports what the manifest declares; ntdll's RtlGetVersion the real version.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (getVersion && getVersion(&version) == 0)
            return "Windows " + std::to_string(version.dwMajorVersion) + "." +
                   std::to_string(version.dwMinorVersion) + " build " + std::to_string(version.dwBuildNumber);
    }
    return "Windows";
}

} // namespace platform
