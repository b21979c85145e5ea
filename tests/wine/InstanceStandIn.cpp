// Stands in for a running Taskvale-Zaza in the installer's runs under Wine: like every
// process of the program, it keeps one hidden top-level window of class
// TaskvaleZazaInstance, titled "Taskvale-Zaza" (the tray program) or as its argument says
// ("Taskvale-Zaza Import" for an import run), and ends when that window is sent WM_CLOSE.
//   wine_instance_stand_in [TITLE]
#include <windows.h>

#include <string>

namespace {

LRESULT CALLBACK InstanceWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring title = *commandLine ? commandLine : L"Taskvale-Zaza";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = InstanceWindow;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TaskvaleZazaInstance";
    if (!RegisterClassW(&windowClass))
        return 1;
    // Never shown; DefWindowProc answers WM_CLOSE with DestroyWindow.
    if (!CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                         nullptr, instance, nullptr))
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
