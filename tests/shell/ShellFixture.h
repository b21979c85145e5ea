#pragma once

#include "forms/uTrayIcon.h"
#include "platform/Autostart.h"
#include "platform/CredentialVault.h"
#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"
#include "service/ApiSession.h"
#include "shell/Announcements.h"
#include "shell/NotificationAreaIcon.h"
#include "shell/NotificationPoll.h"
#include "shell/PollCatchUp.h"
#include "shell/SettingsKeeper.h"
#include "shell/TrayProgram.h"
#include "support/Controls.h"
#include "support/ProxyEnvironment.h"
#include "support/RecordingDesktop.h"
#include "support/TempFolder.h"
#include "taskvale-version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

// The tray program started against a real per-user store and real data protection in a
// temporary home, with the executable "installed" in a folder of its own there.
class ShellFixture : public testing::Test {
public: // table-driven cases arrange the fixture from outside it
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        // The desktop's keyring is the real user's: a test's program reaches none.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-session-bus").string()).c_str(), 1);
        ClearProxyVariables();
        executablePath = (home / "Programme" / "taskvale-zaza").string();
        WriteFile(executablePath, "program");
        protection = platform::CreateUserDataProtection();
        vault = platform::CreateUserCredentialVault(*protection);
        autostart = platform::CreateUserAutostart();
    }

    static std::unique_ptr<platform::SettingsStore>
    Store(platform::StoreAccess access = platform::StoreAccess::Write) {
        return platform::OpenSettingsStore(platform::RootKey::CurrentUser, access);
    }

    // The API key as the store holds it, protected; "<undecryptable>" when it cannot be read back.
    static std::string StoredKey(platform::DataProtection& protection) {
        auto store = Store(platform::StoreAccess::Read);
        EXPECT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
        EXPECT_EQ(store->GetValueType("API-Key"), platform::ValueType::Binary)
            << "the key is stored protected";
        return protection.Unprotect(store->ReadBinary("API-Key"), "API-Key").value_or("<undecryptable>");
    }

    // Opens the settings key for writing, for a test to put values there.
    static std::unique_ptr<platform::SettingsStore> SettingsKey() {
        // The key is created if it is missing, so tests can store values before any program has
        // run. EXPECT is used because ASSERT cannot be used in a function that returns a value.
        auto store = Store();
        EXPECT_TRUE(store->OpenKey(SettingsKeeper::kSettingsKey, true));
        return store;
    }

    void StoreProtectedKey(const std::string& key) {
        SettingsKey()->WriteBinary("API-Key", protection->Protect(key, "API-Key"));
    }

    ShellServices Services() {
        ShellServices services;
        // A test's own opener takes precedence, otherwise the real store is opened.
        services.openStore =
            openStore ? openStore : [](platform::StoreAccess access) { return Store(access); };
        services.protection = protection.get();
        services.credentials = vault.get();
        services.autostart = autostart.get();
        services.desktop = &desktop;
        services.launcher = &launcher;
        services.executablePath = executablePath;
        services.commandLine = platform::CommandLine(arguments);
        services.replacedExecutable = replacedExecutable;
        return services;
    }

    // Creates the program, runs its start-up, and shows the main window once as the message
    // loop's start does.
    std::unique_ptr<TrayProgram> Start() { return Start(Services()); }

    static std::unique_ptr<TrayProgram> Start(ShellServices services) {
        auto program = std::make_unique<TrayProgram>(std::move(services));
        program->FormCreate();
        program->FormTrayIcon().show();
        return program;
    }

    // The settings page's controls, by name.
    template <class Control> static Control* On(TrayProgram& program, const char* name) {
        return Find<Control>(program.FormTrayIcon(), name);
    }
    static QLineEdit* KeyField(TrayProgram& program) { return On<QLineEdit>(program, "EAPI_Key"); }
    static QSlider* Slider(TrayProgram& program) { return On<QSlider>(program, "TInterval"); }
    static QCheckBox* Box(TrayProgram& program, const char* name) { return On<QCheckBox>(program, name); }
    static QComboBox* Combo(TrayProgram& program, const char* name) { return On<QComboBox>(program, name); }

    // Declared first and therefore destroyed last, after the objects that work with paths inside
    // it.
    TempFolder home;
    std::string executablePath;
    std::vector<std::string> arguments;
    std::string replacedExecutable;
    std::unique_ptr<platform::DataProtection> protection;
    std::unique_ptr<platform::CredentialVault> vault;
    std::unique_ptr<platform::Autostart> autostart;
    RecordingDesktop desktop;
    RecordingLauncher launcher;
    // Empty unless a test sets it. Services() copies it, so a later change does not reach a
    // program already started.
    std::function<std::unique_ptr<platform::SettingsStore>(platform::StoreAccess)> openStore;
};
