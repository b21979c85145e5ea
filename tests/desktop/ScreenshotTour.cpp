// The README's pictures: the program on the virtual desktop against the sandbox, in the
// situations a newcomer meets first.
#include "DesktopSession.h"

#include "SandboxServer.h"
#include "WindowTitles.h"

#include "shell/TrayIconImages.h"

#include <QImage>
#include <QPainter>
#include <fstream>
#include <iostream>
#include <thread>

namespace desktop {

namespace {

using namespace std::chrono_literals;
using sandbox::SandboxServer;
using sandbox::SandboxService;

bool PollServed(const SandboxServer& sandbox) {
    for (const auto& served : const_cast<SandboxServer&>(sandbox).Service().Served())
        if (served.path == "/api/v1/user/notification")
            return true;
    return false;
}

// Lets the window paint what it shows before the picture is taken.
void Settle() {
    std::this_thread::sleep_for(400ms);
}

// A copy of the program for a first start, with the sandbox's key in settings.ini beside it.
std::filesystem::path FirstStartCopy(const std::filesystem::path& folder) {
    const auto bin = folder / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(ProgramUnderTest(), bin / "taskvale-zaza");
    std::ofstream(bin / "settings.ini") << "[Anwender]\nAPI=" << SandboxService::kDemoApiKey << "\n";
    return bin / "taskvale-zaza";
}

// The program as a user sees it whose system speaks English, beside the German pictures.
ChildProcess::Options InEnglish(ChildProcess::Options options) {
    options.environment["LANG"] = "en_US.UTF-8";
    return options;
}

// The icon as the tray host shows it.
std::optional<QImage> TrayIconPicture(const VirtualDesktop& screen, pid_t pid,
                                      const std::filesystem::path& file) {
    const auto icon = screen.TrayIcon(pid);
    const auto geometry = icon ? screen.Geometry(*icon) : std::nullopt;
    if (!geometry || !screen.Screenshot(file, std::nullopt, *geometry))
        return std::nullopt;
    QImage picture(QString::fromStdString(file.string()));
    std::filesystem::remove(file);
    return picture.isNull() ? std::nullopt : std::optional<QImage>(picture);
}

// Pictures side by side, each enlarged four times pixel by pixel, so that what the panel shows at
// its size can be seen.
bool SaveEnlarged(const std::vector<QImage>& pictures, const std::filesystem::path& file) {
    constexpr int kTimes = 4, kGap = 16;
    int width = 0, height = 0;
    for (const QImage& picture : pictures) {
        width += picture.width() * kTimes + kGap;
        height = std::max(height, picture.height() * kTimes);
    }
    QImage sheet(width - kGap, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (const QImage& picture : pictures) {
        painter.drawImage(
            x, 0, picture.scaled(picture.size() * kTimes, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        x += picture.width() * kTimes + kGap;
    }
    painter.end();
    return sheet.save(QString::fromStdString(file.string()));
}

// Every state of the icon at every size a notification area asks for (16, 20, 24, 32 pixels, then
// the same at 150 %), on a light and on a dark taskbar, each pixel shown as 4 × 4.
bool SaveIconStates(const std::filesystem::path& file) {
    constexpr int kTimes = 4, kCell = 48 * kTimes + 12;
    const TrayIconImages images;
    const std::vector<std::pair<QString, bool>> states = {
        {"", false}, {"3", false}, {"42", false}, {"99+", false}, {"", true}};
    const int sizes[] = {16, 20, 24, 32, 24, 30, 36, 48};
    QImage sheet(kCell * 8, kCell * static_cast<int>(states.size()) * 2, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int taskbar = 0; taskbar < 2; ++taskbar)
        for (std::size_t state = 0; state < states.size(); ++state)
            for (int column = 0; column < 8; ++column) {
                const int size = sizes[column];
                const QRect cell(column * kCell,
                                 (taskbar * static_cast<int>(states.size()) + static_cast<int>(state)) *
                                     kCell,
                                 kCell, kCell);
                painter.fillRect(cell.adjusted(2, 2, -2, -2),
                                 taskbar ? QColor(0x20, 0x20, 0x20) : QColor(0xF3, 0xF3, 0xF3));
                const QImage icon =
                    TrayIconImages::Draw(images.Base(), states[state].first, states[state].second, size);
                const QImage big =
                    icon.scaled(icon.size() * kTimes, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                painter.drawImage(cell.center() - QPoint(big.width() / 2, big.height() / 2), big);
            }
    painter.end();
    return sheet.save(QString::fromStdString(file.string()));
}

} // namespace

int TakeScreenshots(const std::filesystem::path& into) {
    VirtualDesktop& screen = *SharedDesktop();
    std::filesystem::create_directories(into);
    int missing = 0;
    const auto took = [&](bool ok, const std::string& picture) {
        std::cout << (ok ? "screenshots: " : "screenshots: could not take ") << (into / picture).string()
                  << "\n";
        missing += ok ? 0 : 1;
    };

    {
        // A first start whose key comes from settings.ini beside the executable: the loading
        // window, then the settings page with the key.
        const auto folder = RunFolder("screenshots-first-start");
        SandboxServer sandbox(folder / "sandbox", SandboxService::kDemoApiKey);
        sandbox.Start();
        const auto copy = FirstStartCopy(folder);
        // The loading window is up for half a second; a busy machine may need another try.
        bool loadingTaken = false;
        for (int attempt = 0; attempt < 5 && !loadingTaken; ++attempt) {
            std::filesystem::remove_all(ConfigHome(folder));
            ChildProcess program(ProgramOptions(screen, sandbox, folder, copy));
            if (const auto loading = screen.WaitForWindow(program.Pid(), kLoadingWindowTitle, 20s, 10ms))
                loadingTaken = screen.Screenshot(into / "loading-window.png", *loading);
            if (attempt == 0 || loadingTaken) {
                const auto page = screen.WaitForWindow(program.Pid(), kSettingsPageTitle, 20s);
                if (page)
                    Settle();
                took(page && screen.Screenshot(into / "settings-page.png", *page), "settings-page.png");
            }
        }
        took(loadingTaken, "loading-window.png");
    }
    {
        // A user with a stored key: the first poll announces the news in a balloon and opens
        // the list window.
        const auto folder = RunFolder("screenshots-poll");
        SandboxServer sandbox(folder / "sandbox", SandboxService::kDemoApiKey);
        sandbox.Start();
        StoreUsableKey(folder, true);
        ChildProcess program(ProgramOptions(screen, sandbox, folder, ProgramUnderTest()));
        const bool polled = WaitUntil([&] { return PollServed(sandbox); }, 60s, 20ms);
        const auto list = polled ? screen.WaitForWindow(program.Pid(), kListWindowTitle, 10s) : std::nullopt;
        std::this_thread::sleep_for(300ms);
        // The balloon stands below the tray icon in the top right corner, for three seconds.
        took(polled && screen.Screenshot(into / "balloon.png", std::nullopt, QRect(1280 - 320, 0, 320, 100)),
             "balloon.png");
        if (list)
            Settle();
        took(list && screen.Screenshot(into / "notification-list.png", *list), "notification-list.png");

        // The tray icon with the count, and that of a program that cannot reach its service.
        const auto counted = TrayIconPicture(screen, program.Pid(), folder / "icon-count.png");
        const auto unreachable = RunFolder("screenshots-unreachable");
        StoreUsableKey(unreachable);
        ChildProcess::Options options = ProgramOptions(screen, sandbox, unreachable, ProgramUnderTest());
        options.environment["TASKVALE_SERVICE_URL"] = "https://localhost:1";
        ChildProcess failing(options);
        // The first poll comes 10 s after start-up and fails at once.
        std::this_thread::sleep_for(14s);
        const auto failed = TrayIconPicture(screen, failing.Pid(), unreachable / "icon-failed.png");
        took(counted && failed && SaveEnlarged({*counted, *failed}, into / "tray-icon.png"), "tray-icon.png");
    }
    took(SaveIconStates(into / "tray-icon-states.png"), "tray-icon-states.png");
    {
        // An import run: the upload dialog with the companies to choose from.
        const auto folder = RunFolder("screenshots-import");
        SandboxServer sandbox(folder / "sandbox", SandboxService::kDemoApiKey);
        sandbox.Start();
        StoreUsableKey(folder);
        const auto file = folder / "Lager Nord.xml";
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<projekt/>\n";
        ChildProcess program(
            ProgramOptions(screen, sandbox, folder, ProgramUnderTest(), {"-tevraxml", file.string()}));
        const auto dialog = screen.WaitForWindow(program.Pid(), kUploadDialogTitle, 20s);
        if (dialog)
            Settle();
        took(dialog && screen.Screenshot(into / "upload-dialog.png", *dialog), "upload-dialog.png");
    }
    {
        // The same windows in English: the settings page of a first start, the list after the
        // first poll and the upload dialog.
        const auto folder = RunFolder("screenshots-english");
        SandboxServer sandbox(folder / "sandbox", SandboxService::kDemoApiKey);
        sandbox.Start();
        const auto copy = FirstStartCopy(folder);
        {
            ChildProcess program(InEnglish(ProgramOptions(screen, sandbox, folder, copy)));
            const auto page = screen.WaitForWindow(program.Pid(), kSettingsPageTitle, 20s);
            if (page)
                Settle();
            took(page && screen.Screenshot(into / "settings-page-en.png", *page), "settings-page-en.png");
        }
        std::filesystem::remove_all(ConfigHome(folder));
        StoreUsableKey(folder, true);
        {
            ChildProcess program(InEnglish(ProgramOptions(screen, sandbox, folder, ProgramUnderTest())));
            const auto list = screen.WaitForWindow(program.Pid(), "^Harbolt Messages", 60s);
            if (list)
                Settle();
            took(list && screen.Screenshot(into / "notification-list-en.png", *list),
                 "notification-list-en.png");
        }
        const auto file = folder / "Lager Nord.xml";
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<projekt/>\n";
        {
            ChildProcess program(InEnglish(
                ProgramOptions(screen, sandbox, folder, ProgramUnderTest(), {"-tevraxml", file.string()})));
            const auto dialog = screen.WaitForWindow(program.Pid(), kUploadDialogTitle, 20s);
            if (dialog)
                Settle();
            took(dialog && screen.Screenshot(into / "upload-dialog-en.png", *dialog), "upload-dialog-en.png");
        }
    }
    return missing == 0 ? 0 : 1;
}

} // namespace desktop
