// The README's pictures: the program on the virtual desktop against the sandbox, in the
// situations a newcomer meets first.
#include "DesktopSession.h"

#include "SandboxServer.h"
#include "WindowTitles.h"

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
    }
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
