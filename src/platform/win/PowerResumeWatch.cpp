#include "platform/win/PowerResumeWatch.h"

namespace platform {

namespace win {

PowerResumeWatch::PowerResumeWatch() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass); // fails harmlessly when a watch registered it before
    // A top-level window: message-only windows receive no broadcasts.
    window_ =
        CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window_)
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PowerResumeWatch::~PowerResumeWatch() {
    if (window_)
        DestroyWindow(window_);
}

LRESULT CALLBACK PowerResumeWatch::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_POWERBROADCAST) {
        auto* watch = reinterpret_cast<PowerResumeWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (watch && wParam == PBT_APMRESUMEAUTOMATIC && watch->OnResumed)
            watch->OnResumed();
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace win

std::unique_ptr<ResumeWatch> CreateResumeWatch() {
    return std::make_unique<win::PowerResumeWatch>();
}

} // namespace platform
