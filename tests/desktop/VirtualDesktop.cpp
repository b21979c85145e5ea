#include "VirtualDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>

namespace desktop {

namespace {

using namespace std::chrono_literals;

// xdotool prints one decimal id per line; no match gives no lines and so an empty list.
std::vector<WindowId> ParseWindowIds(const std::string& text) {
    std::vector<WindowId> ids;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            ids.push_back(std::stoul(line));
    return ids;
}

// Reads the display number that Xvfb writes when it is ready for clients.
std::optional<std::string> ReadDisplayNumber(int descriptor, std::chrono::milliseconds within) {
    std::string text;
    // The deadline is fixed once, so a number that arrives in pieces does not prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return std::nullopt;
        pollfd wanted{descriptor, POLLIN, 0};
        // A poll that timed out or was interrupted goes back to the top, where the time left is
        // worked out anew and ends the loop if it is used up.
        if (poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[32];
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        // Reading 0 bytes means that no process holds the write end any more: Xvfb has exited
        // without giving a number.
        if (got <= 0)
            return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

// Takes the number after the first place where the name stands; std::stoi skips the blanks and
// stops behind the digits, so "Width: 640" gives 640. The case matters: "Width:" must not match
// xwininfo's "Border width:".
std::optional<int> Field(const std::string& text, const std::string& name) {
    const auto at = text.find(name);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoi(text.substr(at + name.size()));
}

} // namespace

std::unique_ptr<VirtualDesktop> VirtualDesktop::Start(const std::filesystem::path& logFolder,
                                                      std::string& whyNot) {
    for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo", "import"}) {
        if (!ToolExists(tool)) {
            whyNot = std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
            return nullptr;
        }
    }
    std::unique_ptr<VirtualDesktop> desktop(new VirtualDesktop());
    int ready[2];
    if (pipe(ready) != 0) {
        whyNot = "no pipe for Xvfb";
        return nullptr;
    }
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    try {
        ChildProcess::Options xvfb;
        xvfb.arguments = {
            "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
            "-dpi", "96"};
        xvfb.output = logFolder / "xvfb.log";
        xvfb.inherited = {ready[1]};
        desktop->xvfb_ = std::make_unique<ChildProcess>(xvfb);
    } catch (const std::exception& error) {
        close(ready[0]);
        close(ready[1]);
        whyNot = error.what();
        return nullptr;
    }
    close(ready[1]);
    const auto number = ReadDisplayNumber(ready[0], 20s);
    close(ready[0]);
    if (!number || number->empty()) {
        whyNot = "Xvfb did not start (see " + (logFolder / "xvfb.log").string() + ")";
        return nullptr;
    }
    desktop->display_ = ":" + *number;

    ChildProcess::Options trayer;
    trayer.arguments = {"trayer",   "--edge",        "top", "--align",       "right", "--widthtype",
                        "request",  "--height",      "32",  "--transparent", "false", "--tint",
                        "0x303030", "--SetDockType", "true"};
    trayer.environment = desktop->Environment();
    trayer.output = logFolder / "trayer.log";
    desktop->trayer_ = std::make_unique<ChildProcess>(trayer);
    std::vector<WindowId> panels;
    WaitUntil(
        [&] {
            panels = ParseWindowIds(
                desktop->Tool({"xdotool", "search", "--onlyvisible", "--classname", "^panel$"}).output);
            return !panels.empty() || !desktop->trayer_->Running();
        },
        20s);
    if (panels.empty()) {
        whyNot = "trayer did not show its panel (see " + (logFolder / "trayer.log").string() + ")";
        return nullptr;
    }
    desktop->panel_ = panels.front();
    return desktop;
}

// trayer is a client of the display, so it is stopped before the server.
VirtualDesktop::~VirtualDesktop() {
    trayer_.reset();
    xvfb_.reset();
}

std::map<std::string, std::string> VirtualDesktop::Environment() const {
    // The platform is set as well, so that Qt draws on this X display even when the tests are run
    // from a Wayland session.
    return {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}};
}

ToolResult VirtualDesktop::Tool(const std::vector<std::string>& arguments) const {
    return RunTool(arguments, Environment());
}

std::vector<WindowId> VirtualDesktop::Windows(pid_t pid, const std::string& titlePattern) const {
    // Without --all, xdotool takes windows that meet either condition, so another process's window
    // with a fitting title would be found too. The title is a regular expression.
    return ParseWindowIds(Tool({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                                "--name", titlePattern})
                              .output);
}

std::optional<WindowId> VirtualDesktop::WaitForWindow(pid_t pid, const std::string& titlePattern,
                                                      std::chrono::milliseconds within,
                                                      std::chrono::milliseconds every) const {
    std::optional<WindowId> found;
    WaitUntil(
        [&] {
            const auto windows = Windows(pid, titlePattern);
            // If several windows fit, the first that xdotool lists is taken.
            if (!windows.empty())
                found = windows.front();
            return found.has_value();
        },
        within, every);
    return found;
}

std::string VirtualDesktop::Title(WindowId window) const {
    std::string title = Tool({"xdotool", "getwindowname", std::to_string(window)}).output;
    while (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

std::optional<QRect> VirtualDesktop::Geometry(WindowId window) const {
    const ToolResult info = Tool({"xwininfo", "-id", std::to_string(window)});
    // A window that is gone, unmapped or inside an unmapped parent has no geometry, and callers
    // use this as the test for "visible".
    if (info.status != 0 || info.output.find("Map State: IsViewable") == std::string::npos)
        return std::nullopt;
    const auto x = Field(info.output, "Absolute upper-left X:");
    const auto y = Field(info.output, "Absolute upper-left Y:");
    const auto width = Field(info.output, "Width:");
    const auto height = Field(info.output, "Height:");
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

std::optional<WindowId> VirtualDesktop::TrayIcon(pid_t pid) const {
    // Every window of the process, mapped or not; the icon is the one inside the panel.
    const auto own = ParseWindowIds(Tool({"xdotool", "search", "--pid", std::to_string(pid)}).output);
    // The tree lists the windows inside the panel at every depth, which matters because the tray
    // nests the icons in windows of its own.
    const std::string tree = Tool({"xwininfo", "-tree", "-id", std::to_string(panel_)}).output;
    std::set<WindowId> inPanel;
    static const std::regex id("0x[0-9a-f]+");
    // Collects each hexadecimal id in the text, the root's and the panel's included; these do no
    // harm, since only the process's own windows are looked up in the set. xwininfo writes
    // hexadecimal and xdotool decimal, hence the base: "0x1400007" becomes 20971527.
    for (std::sregex_iterator match(tree.begin(), tree.end(), id), end; match != end; ++match)
        inPanel.insert(std::stoul(match->str(), nullptr, 16));
    for (const WindowId window : own) {
        const auto geometry = Geometry(window);
        // Windows of 1 by 1 pixel are passed over, as they are not an icon that can be clicked.
        if (inPanel.count(window) && geometry && geometry->width() > 1 && geometry->height() > 1)
            return window;
    }
    return std::nullopt;
}

// The point is in screen coordinates and the button is the left one. Clicks come 80 ms apart, so
// that 2 makes a double click.
void VirtualDesktop::Click(QPoint at, int clicks) const {
    // One xdotool run keeps the move before the click. No --sync: it waits for a pointer
    // motion, which never comes when the pointer is already there.
    Tool({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "--repeat",
          std::to_string(clicks), "--delay", "80", "1"});
}

void VirtualDesktop::ClickIn(WindowId window, QPoint inWindow) const {
    // A window at (100, 50) and a point (20, 10) in it make a click at (120, 60). If the window is
    // not visible, nothing is clicked and the caller is not told.
    if (const auto geometry = Geometry(window))
        Click(geometry->topLeft() + inWindow);
}

void VirtualDesktop::Focus(WindowId window) const {
    // Waits until the focus has moved, so that the keys sent next reach this window. It sets the X
    // focus directly, since no window manager is started here that could activate a window.
    Tool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
}

// Takes xdotool's key names, such as "Return" or "ctrl+a", and presses them one after the other in
// whichever window has the focus; call Focus first.
void VirtualDesktop::Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments = {"xdotool", "key", "--delay", "60"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Tool(arguments);
}

void VirtualDesktop::Type(const std::string& text) const {
    Tool({"xdotool", "type", "--delay", "20", text});
}

bool VirtualDesktop::Screenshot(const std::filesystem::path& file, std::optional<WindowId> window,
                                std::optional<QRect> crop) const {
    // Without a window, the root window is taken, which is the whole display.
    std::vector<std::string> arguments = {"import", "-window", window ? std::to_string(*window) : "root"};
    // The crop counts from the top-left corner of the picture taken: QRect(960, 0, 320, 100)
    // becomes "320x100+960+0".
    if (crop)
        arguments.insert(arguments.end(),
                         {"-crop", std::to_string(crop->width()) + "x" + std::to_string(crop->height()) +
                                       "+" + std::to_string(crop->x()) + "+" + std::to_string(crop->y())});
    arguments.push_back(file.string());
    return Tool(arguments).status == 0;
}

} // namespace desktop
