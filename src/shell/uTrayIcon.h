#pragma once

#include "platform/CommandLine.h"
#include "platform/SettingsStore.h"
#include "shell/TrayBalloon.h"

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TFormLoad;
class TFNotyList;
class TFormXMLUpload;

namespace Ui {
class TFormTrayIcon;
}
namespace platform {
class DataProtection;
class Desktop;
class Notices;
class ProcessLauncher;
class Timer;
} // namespace platform

// What the main window needs of the world outside it. The program passes the real
// implementations; tests pass temporary stores and a recording desktop.
struct ShellServices {
    std::function<std::unique_ptr<platform::SettingsStore>(platform::StoreAccess)> openStore;
    platform::DataProtection* protection = nullptr;
    platform::Desktop* desktop = nullptr;
    platform::ProcessLauncher* launcher = nullptr;
    std::string executablePath;
    platform::CommandLine commandLine;
    // The executable to delete (option "i"), when the relocation that started this process
    // handed it over outside the command line and "-i" came without a value.
    std::string replacedExecutable;
    // Where balloons go; when empty, the tray icon shows them.
    std::function<void(const Balloon&)> showBalloon;
};

// The main window: start-up, the settings page, the tray icon and its menus, the timers.
// Creating it runs the start-up sequence.
class TFormTrayIcon : public QMainWindow {
public:
    static constexpr const char* kSettingsKey = "\\Software\\Brevant\\Taskvale";
    static constexpr const char* kAutostartKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const char* kAutostartValue = "Harbolt";

    explicit TFormTrayIcon(ShellServices services, QWidget* parent = nullptr);
    ~TFormTrayIcon() override;

    // Shared state of the window.
    std::string AppVersion;
    std::string ApiKey;
    std::int32_t IntervalMinutes = 0;
    bool ShowEveryMessage = false;
    bool KeyFromFileName = false;
    bool HideOnFirstShow = false;

    QPointer<TFormLoad> LoadForm;
    QPointer<TFNotyList> NotifyList;
    // The upload dialog of an import run: created once, a top-level window of its own that
    // lives until the program ends.
    std::unique_ptr<TFormXMLUpload> FormXMLUpload;

    platform::Timer* Timer1 = nullptr;
    platform::Timer* TimerDelete = nullptr;
    platform::Timer* TimerSnglClick = nullptr;
    platform::Timer* TimerDoppelClick = nullptr;

    QSystemTrayIcon* TrayIconHarbolt = nullptr;
    QMenu* IconPopupMenu = nullptr;
    QAction* MenuItem5 = nullptr;
    QAction* MenuItemEinstellungen = nullptr;
    QMenu* MenuItem2 = nullptr;
    QAction* MenuItem3 = nullptr;
    QAction* MenuItem1 = nullptr;
    QAction* MenuItemBeenden = nullptr;
    QMenu* MenuItem4 = nullptr;
    QAction* Menu1ItemBeenden = nullptr;
    QAction* Menu1ItemHide = nullptr;

    std::unique_ptr<Ui::TFormTrayIcon> ui;

    // Event handlers.
    void FormCreate();
    void FormShow();
    void Menu1ItemHideClick();
    void TIntervalChange();
    void MenuItemBeendenClick();
    void OpenMenu();
    void Timer1Timer();
    void GetNotifications(const std::string& key);
    void MenuItem1Click();
    void MenuItem5Click();
    void SingleClick();
    void DoubleClick();
    void TimerSnglClickTimer();
    void TimerDoppelClickTimer();
    void TimerDeleteTimer();

    // The tray icon's balloon, as laid out; a poll changes only the text.
    std::string BalloonTitle = "Taskvale-Zaza";
    std::string BalloonHint = "Taskvale-Zaza";
    QSystemTrayIcon::MessageIcon BalloonFlags = QSystemTrayIcon::Information;
    int BalloonTimeout = 3000;
    void ShowBalloonHint();

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void StartUp();
    bool Step();
    bool StepWithText(const std::string& text);
    // Holds a command back while start-up runs; true when it was held back.
    bool HeldBackByStartUp(std::function<void()> command);
    bool TakeApiKeyFromFileName();
    void LoadApiKeyFromSettingsIni();
    bool ArmLeftoverCleanUp();
    void ImportRun();
    void Relocate(const std::string& targetPath);
    void LoadStoredSettings(platform::SettingsStore& registry);
    bool ReadStoredApiKey(platform::SettingsStore& registry);
    void CheckAutostart(platform::SettingsStore& registry);
    void SaveSettings(const std::string& targetPath);
    std::unique_ptr<platform::SettingsStore> OpenStore(platform::StoreAccess access);
    void ShowNotices(platform::Notices& source);
    void WriteAutostart(platform::SettingsStore& registry, const std::string& targetPath);
    void WireNotifications();
    void RunClickAction(int selectorIndex);
    void OpenServiceAddress();
    void BringNotifyListToFront();
    // Runs a piece of start-up or a handler; an error in it is shown as the
    // application's error report and the rest of that piece is skipped.
    void Guarded(const std::function<void()>& work);

    ShellServices services_;
    platform::Desktop& desktop_;

    // Start-up lets the message loop run (the loading window's steps, message boxes), so
    // commands arrive while the window is still being made. "Beenden" then ends start-up
    // at its next step and closes the window once start-up has returned; the settings
    // page's commands wait until every stored setting is loaded.
    bool startingUp_ = false;
    bool quitAfterStartUp_ = false;
    std::vector<std::function<void()>> afterStartUp_;
};
