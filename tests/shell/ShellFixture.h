#pragma once

#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"
#include "shell/uTrayIcon.h"
#include "support/RecordingDesktop.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

// A main window started against a real per-user store and real data protection in a
// temporary home, with the executable "installed" in a folder of its own there.
class ShellFixture : public testing::Test {
public: // table-driven cases arrange the fixture from outside it
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        executablePath = (home / "Programme" / "taskvale-zaza").string();
        WriteFile(executablePath, "program");
        protection = platform::CreateUserDataProtection();
    }

    static std::unique_ptr<platform::SettingsStore>
    Store(platform::StoreAccess access = platform::StoreAccess::Write) {
        return platform::OpenSettingsStore(platform::RootKey::CurrentUser, access);
    }

    // Opens the settings key for writing, for a test to put values there.
    static std::unique_ptr<platform::SettingsStore> SettingsKey() {
        auto store = Store();
        EXPECT_TRUE(store->OpenKey(TFormTrayIcon::kSettingsKey, true));
        return store;
    }

    void StoreProtectedKey(const std::string& key) {
        SettingsKey()->WriteBinary("API-Key", protection->Protect(key));
    }

    ShellServices Services() {
        ShellServices services;
        services.openStore =
            openStore ? openStore : [](platform::StoreAccess access) { return Store(access); };
        services.protection = protection.get();
        services.desktop = &desktop;
        services.launcher = &launcher;
        services.executablePath = executablePath;
        services.commandLine = platform::CommandLine(arguments);
        services.replacedExecutable = replacedExecutable;
        return services;
    }

    // Creates the main window, which runs start-up, and shows it once as the message
    // loop's start does.
    std::unique_ptr<TFormTrayIcon> Start() {
        auto form = std::make_unique<TFormTrayIcon>(Services());
        form->show();
        return form;
    }

    TempFolder home;
    std::string executablePath;
    std::vector<std::string> arguments;
    std::string replacedExecutable;
    std::unique_ptr<platform::DataProtection> protection;
    RecordingDesktop desktop;
    RecordingLauncher launcher;
    std::function<std::unique_ptr<platform::SettingsStore>(platform::StoreAccess)> openStore;
};
