#include "platform/ProgramInstance.h"
#include "platform/win/WideText.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Names that the installer and the uninstaller rely on to find and end the program.
constexpr wchar_t kMutexPrefix[] = L"Local\\Taskvale-Zaza.";
constexpr wchar_t kWindowClass[] = L"TaskvaleZazaInstance";
constexpr wchar_t kTrayProgramTitle[] = L"Taskvale-Zaza";
constexpr wchar_t kImportRunTitle[] = L"Taskvale-Zaza Import";
constexpr wchar_t kShowSettingsMessage[] = L"TaskvaleZaza.ShowSettings";

constexpr DWORD kRetryMs = 50;
// How long a sender waits for the tray program to take its request: a program that has just
// taken its lock makes its window within moments, and one whose message loop runs answers at
// once.
constexpr DWORD kHandoverMs = 10000;
// The window procedure's answer to a request it took.
constexpr LRESULT kTaken = 1;

std::string ErrorText(const char* what, DWORD error) {
    return std::string(what) + ": " + win::SystemErrorText(error);
}

// The mutex's name: per session through "Local\", per user through the SID.
bool MutexName(std::wstring& name, std::string& failure) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        failure = ErrorText("the user's token", GetLastError());
        return false;
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size ? size : 1);
    wchar_t* sid = nullptr;
    const bool read = GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
                      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
    const DWORD error = GetLastError();
    CloseHandle(token);
    if (!read) {
        failure = ErrorText("the user's SID", error);
        return false;
    }
    name = kMutexPrefix + std::wstring(sid);
    LocalFree(sid);
    return true;
}

UINT ShowSettingsMessage() {
    static const UINT message = RegisterWindowMessageW(kShowSettingsMessage);
    return message;
}

// The lock is a named mutex, which the system hands on as abandoned when its owner dies.
// The channel is a hidden top-level window (a message-only window would escape
// FindWindow); Qt's event dispatcher dispatches the messages of every window of the GUI
// thread, so its procedure runs from the program's message loop.
class MutexProgramInstance final : public ProgramInstance {
public:
    ~MutexProgramInstance() override {
        if (window_) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
        if (owned_)
            ReleaseMutex(mutex_);
        if (mutex_)
            CloseHandle(mutex_);
    }

    Lock TakeLock(std::chrono::milliseconds wait) override {
        if (owned_)
            return Lock::Taken;
        if (!mutex_) {
            std::wstring name;
            std::string failure;
            if (!MutexName(name, failure))
                return Unavailable(failure);
            // A mutex that exists already is not necessarily owned: a second start that is
            // about to hand over keeps it open too. Only the wait tells.
            mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
            if (!mutex_)
                return Unavailable(ErrorText("the lock of the tray program", GetLastError()));
        }
        const auto waitMs = static_cast<DWORD>(std::clamp<long long>(wait.count(), 0, INFINITE - 1));
        switch (WaitForSingleObject(mutex_, waitMs)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED: // its owner died: the lock is ours now
            owned_ = true;
            break;
        case WAIT_TIMEOUT:
            return Lock::HeldByAnother;
        default:
            return Unavailable(ErrorText("the lock of the tray program", GetLastError()));
        }
        MakeWindow(Role::TrayProgram);
        return Lock::Taken;
    }

protected:
    bool OpenChannel(Role role) override { return window_ || MakeWindow(role); }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* instance = reinterpret_cast<MutexProgramInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (instance && message == WM_CLOSE) {
            // Not DefWindowProc, which would destroy the window: the program ends as with
            // "Beenden", and the window goes with it.
            instance->Received(Request::End);
            return 0;
        }
        // The Restart Manager (an MSI installation by the system account, which reaches no
        // window of the user's desktop) asks before it replaces the program's file: the
        // program agrees and ends as with "Beenden".
        if (instance && message == WM_QUERYENDSESSION)
            return TRUE;
        if (instance && message == WM_ENDSESSION) {
            if (wParam)
                instance->Received(Request::End);
            return 0;
        }
        if (instance && message == ShowSettingsMessage() && instance->role_ == Role::TrayProgram) {
            instance->Received(Request::ShowSettings);
            return kTaken;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static bool RegisterWindowClass() {
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = WindowProcedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kWindowClass;
            return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        return registered;
    }

    bool MakeWindow(Role role) {
        if (!RegisterWindowClass()) {
            SetFailure(ErrorText("the program's window class", GetLastError()));
            return false;
        }
        // Never shown; a tool window besides, so that nothing puts it on the taskbar.
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass,
                                  role == Role::TrayProgram ? kTrayProgramTitle : kImportRunTitle, WS_POPUP,
                                  0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!window_) {
            SetFailure(ErrorText("the program's window", GetLastError()));
            return false;
        }
        role_ = role;
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return true;
    }

    Lock Unavailable(const std::string& failure) {
        SetFailure(failure);
        return Lock::Unavailable;
    }

    HANDLE mutex_ = nullptr;
    bool owned_ = false;
    HWND window_ = nullptr;
    Role role_ = Role::TrayProgram;
};

// Only while the tray program's lock exists is its window worth waiting for. Sent, not posted:
// the answer comes from the program's message loop, so a program that does not answer is told
// from one that took the request.
bool SendToTrayProgram(UINT message, LRESULT taken) {
    std::wstring name;
    std::string failure;
    if (!MutexName(name, failure))
        return false;
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (!mutex)
        return false;
    CloseHandle(mutex);
    for (const DWORD started = GetTickCount();; Sleep(kRetryMs)) {
        const DWORD passed = GetTickCount() - started;
        if (const HWND window = FindWindowW(kWindowClass, kTrayProgramTitle)) {
            // This process was started by the user just now, so it may hand the foreground
            // on to the settings page.
            DWORD process = 0;
            if (GetWindowThreadProcessId(window, &process))
                AllowSetForegroundWindow(process);
            DWORD_PTR result = 0;
            return SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
                                       passed < kHandoverMs ? kHandoverMs - passed : 1, &result) != 0 &&
                   static_cast<LRESULT>(result) == taken;
        }
        if (passed >= kHandoverMs)
            return false;
    }
}

} // namespace

std::unique_ptr<ProgramInstance> CreateProgramInstance() {
    return std::make_unique<MutexProgramInstance>();
}

bool AskRunningToShowSettings() {
    return SendToTrayProgram(ShowSettingsMessage(), kTaken);
}

bool AskRunningToEnd() {
    // WM_CLOSE is answered with 0, as the system expects of a window that handles it.
    return SendToTrayProgram(WM_CLOSE, 0);
}

} // namespace platform
