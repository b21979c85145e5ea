// The custom action of the MSI package that ends the running program before its files are
// replaced or removed, as the NSIS installer does: every process of the program keeps one
// hidden top-level window of the class TaskvaleZazaInstance ("Taskvale-Zaza" for the tray
// program, "Taskvale-Zaza Import" for an import run) and ends, as "Beenden" ends it, when
// that window gets WM_CLOSE. A process that does not end in time is terminated.
//
// It runs as an immediate action, in the session and as the user of the installation, so it
// reaches the programs of that desktop. A deployment by the system account in session 0 sees
// none; there the Restart Manager of Windows Installer asks the program to end through
// WM_QUERYENDSESSION and WM_ENDSESSION, which its instance window answers the same way.
//
// When a tray program was among them, the property TASKVALE_TRAY_PROGRAM_RAN is set to 1,
// so that the package starts the new program again after the installation, as the user.
#include <windows.h>

#include <msiquery.h>

namespace {

constexpr wchar_t kInstanceClass[] = L"TaskvaleZazaInstance";
constexpr wchar_t kTrayTitle[] = L"Taskvale-Zaza";
// How long a program has to take the request, how long to end after it, and how many
// instances are asked at most (a tray program and a few import runs).
constexpr UINT kAnswerMs = 5000;
constexpr DWORD kEndMs = 10000;
constexpr int kMaxInstances = 8;

// Waits for a window whose process could not be opened to go away.
void WaitForWindowToGo(HWND window) {
    for (DWORD waited = 0; waited < kEndMs && IsWindow(window); waited += 250)
        Sleep(250);
}

// Ends the process behind one instance window. True when it is a tray program.
bool EndInstance(HWND window) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    const bool trayProgram = lstrcmpW(title, kTrayTitle) == 0;

    // The process is opened before the request, so that its id cannot pass to another.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &answer);
    if (!process) {
        WaitForWindowToGo(window);
        return trayProgram;
    }
    if (WaitForSingleObject(process, kEndMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, kEndMs);
    }
    CloseHandle(process);
    return trayProgram;
}

} // namespace

// Always succeeds: a program that would not end is terminated, and what was not ours to
// terminate shows as a file in use, which Windows Installer handles as it does for others.
extern "C" __declspec(dllexport) UINT __stdcall EndRunningProgram(MSIHANDLE installation) {
    bool trayProgramRan = false;
    for (int asked = 0; asked < kMaxInstances; ++asked) {
        HWND window = FindWindowW(kInstanceClass, nullptr);
        if (!window)
            break;
        trayProgramRan = EndInstance(window) || trayProgramRan;
    }
    if (trayProgramRan)
        MsiSetPropertyW(installation, L"TASKVALE_TRAY_PROGRAM_RAN", L"1");
    return ERROR_SUCCESS;
}
