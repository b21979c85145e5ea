#include "platform/ProcessPrivacy.h"

#include "platform/Utf8Path.h"

#include <windows.h>

#include <werapi.h>

#ifndef WER_FAULT_REPORTING_FLAG_NOHEAP
#define WER_FAULT_REPORTING_FLAG_NOHEAP 1
#endif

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
