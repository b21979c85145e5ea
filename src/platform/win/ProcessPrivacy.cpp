#include "platform/ProcessPrivacy.h"

#include "platform/Utf8Path.h"

#include <windows.h>

// MinGW's werapi.h does not compile by itself; the two functions as Windows declares them
// (kernel32 and wer), and the flag's documented value.
extern "C" {
HRESULT WINAPI WerSetFlags(DWORD flags);
HRESULT WINAPI WerAddExcludedApplication(PCWSTR exeName, BOOL allUsers);
}
constexpr DWORD WER_FAULT_REPORTING_FLAG_NOHEAP = 1;

namespace platform {

void KeepOutOfCrashDumps() {
    WerSetFlags(WER_FAULT_REPORTING_FLAG_NOHEAP);
}

void ExcludeFromErrorReports(const std::string& executablePath) {
    const std::wstring name = Utf8Path(executablePath).filename().wstring();
    if (!name.empty())
        WerAddExcludedApplication(name.c_str(), FALSE);
}

void HideFromCommandLine(int, char**, std::string_view) {}

} // namespace platform
