// The desktop tests run the real program on a virtual X display with a tray host and use
// it with clicks and key presses. This main starts that display once for the test
// program, and runs the Qt application through which the tests read the clipboard and
// learn the program's window layouts on the same display.
//
//   desktop_tests [gtest options]      the tests
//   desktop_tests --screenshots DIR    the README's pictures, into DIR
#include "DesktopSession.h"
#include "support/TestLanguage.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace desktop {

namespace {
std::unique_ptr<VirtualDesktop> sharedDesktop;
std::string whyNoDesktop;
} // namespace

VirtualDesktop* SharedDesktop() {
    return sharedDesktop.get();
}
const std::string& WhyNoDesktop() {
    return whyNoDesktop;
}

} // namespace desktop

int main(int argc, char** argv) {
    SpeakGermanInTests();
    testing::InitGoogleTest(&argc, argv);
    std::optional<std::filesystem::path> screenshots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();
        if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc)
            screenshots = std::filesystem::absolute(argv[i + 1]);
    }

    // Of this process alone: ctest may run several of these programs at once.
    const auto runs = desktop::RunFolder("display-" + std::to_string(getpid()));
    // Qt wants a private runtime folder; the one of a CI job may be missing.
    if (!getenv("XDG_RUNTIME_DIR")) {
        std::filesystem::create_directories(runs / "runtime");
        std::filesystem::permissions(runs / "runtime", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (runs / "runtime").c_str(), 1);
    }
    desktop::sharedDesktop = desktop::VirtualDesktop::Start(runs, desktop::whyNoDesktop);
    if (desktop::sharedDesktop) {
        for (const auto& [name, value] : desktop::sharedDesktop->Environment())
            setenv(name.c_str(), value.c_str(), 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int result = 0;
    if (screenshots) {
        if (!desktop::sharedDesktop) {
            std::cerr << "no virtual desktop for the pictures: " << desktop::whyNoDesktop << "\n";
            return 1;
        }
        result = desktop::TakeScreenshots(*screenshots);
    } else {
        result = RUN_ALL_TESTS();
    }
    desktop::sharedDesktop.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runs, ignored);
    return result;
}
