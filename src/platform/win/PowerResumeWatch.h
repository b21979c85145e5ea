#pragma once

#include "platform/ResumeWatch.h"

#include <windows.h>

namespace platform::win {

// Windows broadcasts WM_POWERBROADCAST to every top-level window, PBT_APMRESUMEAUTOMATIC once
// the system has woken, whether a user is there or not. A hidden window of its own receives
// it; Qt's message loop delivers it.
class PowerResumeWatch : public ResumeWatch {
public:
    static constexpr wchar_t kWindowClass[] = L"TaskvaleZazaPowerWatch";

    PowerResumeWatch();
    ~PowerResumeWatch() override;
    PowerResumeWatch(const PowerResumeWatch&) = delete;
    PowerResumeWatch& operator=(const PowerResumeWatch&) = delete;

    HWND Window() const { return window_; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
};

} // namespace platform::win
