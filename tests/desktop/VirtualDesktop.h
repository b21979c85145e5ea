#pragma once

#include "ChildProcess.h"

#include <QRect>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

using WindowId = unsigned long;

// A virtual X display (Xvfb) with a tray host (trayer), and the user's hands on it
// (xdotool): what the desktop tests need to use the program as a person would.
class VirtualDesktop {
public:
    // Starts Xvfb and trayer, or says why it cannot.
    static std::unique_ptr<VirtualDesktop> Start(const std::filesystem::path& logFolder, std::string& whyNot);
    ~VirtualDesktop();

    const std::string& Display() const { return display_; }
    // The environment under which a program uses this display.
    std::map<std::string, std::string> Environment() const;

    // Visible top-level windows of a process whose title matches the pattern (a regular
    // expression, as xdotool takes it).
    std::vector<WindowId> Windows(pid_t pid, const std::string& titlePattern) const;
    // The first such window once one shows, looking again every `every`, or nothing after `within`.
    std::optional<WindowId>
    WaitForWindow(pid_t pid, const std::string& titlePattern, std::chrono::milliseconds within,
                  std::chrono::milliseconds every = std::chrono::milliseconds(100)) const;
    std::string Title(WindowId window) const;
    // Position on the screen and size, or nothing when the window is gone or unmapped.
    std::optional<QRect> Geometry(WindowId window) const;
    // The process's icon embedded in the tray host, once it is there and visible.
    std::optional<WindowId> TrayIcon(pid_t pid) const;

    void Click(QPoint at, int clicks = 1) const;
    void ClickIn(WindowId window, QPoint inWindow) const;
    void Keys(const std::vector<std::string>& keys) const;
    void Focus(WindowId window) const;
    void Type(const std::string& text) const;

    // Saves the window's picture as PNG; the root window's when no window is given.
    bool Screenshot(const std::filesystem::path& file, std::optional<WindowId> window = std::nullopt,
                    std::optional<QRect> crop = std::nullopt) const;

private:
    VirtualDesktop() = default;
    ToolResult Tool(const std::vector<std::string>& arguments) const;

    std::string display_;
    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> trayer_;
    WindowId panel_ = 0;
};

} // namespace desktop
