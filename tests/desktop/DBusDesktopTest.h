#pragma once

#include "DesktopSession.h"
#include "SessionBus.h"

#include "SandboxServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace desktop {

// A desktop whose notification area speaks D-Bus: the virtual display, a session bus of the
// test's own with the fake tray host on it, the sandbox service, and a browser that only
// notes the addresses it is given.
class DBusDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SharedDesktop())
            GTEST_SKIP() << "no virtual desktop for the desktop tests: " << WhyNoDesktop();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        run_ = RunFolder(std::string(test->test_suite_name()) + "." + test->name());
        std::string whyNot;
        bus_ = SessionBus::Start(run_ / "bus", whyNot);
        if (!bus_)
            GTEST_SKIP() << "no session bus for the test: " << whyNot;
        if (!BeforeTrayHost(whyNot))
            GTEST_SKIP() << whyNot;
        ASSERT_TRUE(bus_->StartTrayHost(TrayHostArguments(), whyNot)) << whyNot;
        sandbox_ =
            std::make_unique<sandbox::SandboxServer>(run_ / "sandbox", sandbox::SandboxService::kDemoApiKey);
        sandbox_->Start();
        const auto browser = run_ / "bin" / "xdg-open";
        std::filesystem::create_directories(browser.parent_path());
        std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << BrowserLog().string() << "'\n";
        std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    }

    // This also runs after a skip in SetUp, when there may be no display or bus, hence the check
    // before Screen(). The screenshot is taken while the programs' windows are still up; clearing
    // programs_ then stops them before the service and bus they use go away.
    void TearDown() override {
        if (SharedDesktop() && HasFailure())
            Screen().Screenshot(run_ / "at-failure.png");
        programs_.clear();
        sandbox_.reset();
        bus_.reset();
    }

    // What has to run on the bus before the tray host; false with the reason to skip.
    virtual bool BeforeTrayHost(std::string&) { return true; }
    // The tray host's arguments (tests/desktop/FakeTrayHost.cpp).
    virtual std::vector<std::string> TrayHostArguments() const { return {}; }

    VirtualDesktop& Screen() { return *SharedDesktop(); }
    SessionBus& Bus() { return *bus_; }

    ChildProcess& StartProgram(const std::vector<std::string>& arguments = {},
                               const std::map<std::string, std::string>& environment = {},
                               bool showEveryMessage = false) {
        const auto folder = run_ / ("program-" + std::to_string(programs_.size() + 1));
        std::string stored = storedValues_;
        if (showEveryMessage)
            stored += std::string(stored.empty() ? "" : ", ") +
                      R"("Tray_ShowEvery": {"type": "REG_DWORD", "data": 1})";
        StoreUsableKey(folder, openListAfterPoll_, stored);
        ChildProcess::Options options =
            ProgramOptions(Screen(), *sandbox_, folder, ProgramUnderTest(), arguments);
        options.environment.merge(bus_->Environment());
        options.environment["PATH"] = (run_ / "bin").string() + ":" + std::getenv("PATH");
        for (const auto& [name, value] : environment)
            options.environment[name] = value;
        programs_.push_back(std::make_unique<ChildProcess>(options));
        return *programs_.back();
    }

    // The icons that the tray host has registered.
    QStringList Icons() { return HostList("Items"); }
    // No reply gives an empty list, the same as a host with nothing to report, so callers can poll
    // this with WaitUntil.
    QStringList HostList(const QString& method) {
        const QVariantList reply = bus_->CallHost(method);
        return reply.isEmpty() ? QStringList() : reply.first().toStringList();
    }
    // An entry of a submenu is named by its path, as in "Befehle/Jetzt Prüfen". No reply counts as
    // not chosen.
    bool ChooseMenuItem(const QString& label) {
        const QVariantList reply = bus_->CallHost("ChooseMenuItem", {label});
        return !reply.isEmpty() && reply.first().toBool();
    }

    std::optional<WindowId> WaitForWindow(pid_t pid, const std::string& titlePattern,
                                          std::chrono::milliseconds within = std::chrono::seconds(20)) {
        return Screen().WaitForWindow(pid, titlePattern, within);
    }

    std::filesystem::path BrowserLog() const { return run_ / "opened-in-browser.txt"; }
    // The log is read afresh on each call, and before the first address is opened the missing file
    // gives an empty list.
    std::vector<std::string> OpenedInBrowser() const {
        std::vector<std::string> opened;
        std::ifstream in(BrowserLog());
        for (std::string line; std::getline(in, line);)
            opened.push_back(line);
        return opened;
    }

    // What StartProgram stores besides the key.
    bool openListAfterPoll_ = false;
    std::string storedValues_;

    // Members are destroyed in reverse order of declaration, so programs_ stands last to go before
    // the sandbox and the bus here too.
    std::filesystem::path run_;
    std::unique_ptr<SessionBus> bus_;
    std::unique_ptr<sandbox::SandboxServer> sandbox_;
    std::vector<std::unique_ptr<ChildProcess>> programs_;
};

} // namespace desktop
