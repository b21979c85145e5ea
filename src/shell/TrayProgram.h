#pragma once

#include "service/ApiSession.h"
#include "shell/RememberedProxyLogins.h"
#include "shell/SettingsKeeper.h"
#include "shell/ShellServices.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AnnouncedIds;
class NotificationPoll;
class PollCatchUp;
class ProxySignInPrompt;
class TFNotyList;
class TFormLoad;
class TFormTrayIcon;
class TFormXMLUpload;
class NotificationAreaIcon;
namespace platform {
class Timer;
}

// The tray program as a whole: it makes the windows, the tray icon and the poll, runs the
// start-up sequence, and carries out what the user asks of the tray icon and the settings
// page. The program creates it and then runs start-up with FormCreate.
class TrayProgram : public QObject {
    Q_OBJECT

public:
    explicit TrayProgram(ShellServices services);
    ~TrayProgram() override;

    // The main window, the settings page; the message loop's start shows it once.
    TFormTrayIcon& FormTrayIcon() { return *page_; }
    NotificationAreaIcon& Tray() { return *tray_; }
    NotificationPoll& Poll() { return *poll_; }
    PollCatchUp& CatchUp() { return *catchUp_; }
    Projectapi::ApiSession& Session() { return session_; }

    // The windows that start-up makes: the loading window first, the list window last, and the
    // upload dialog of an import run, a top-level window of its own until the program ends.
    TFormLoad* LoadForm() const;
    TFNotyList* NotifyList() const;
    TFormXMLUpload* FormXMLUpload() const { return uploadDialog_.get(); }

    // TimerDelete: one tick, 20000 ms after a start-up with option "i": the leftover clean-up.
    platform::Timer* TimerDelete = nullptr;

    const std::string& AppVersion() const { return appVersion_; }
    // The key of this run came from the executable's file name, so a save moves the program.
    bool KeyFromFileName() const { return keyFromFileName_; }

    // Event handlers.
    void FormCreate();
    void TimerDeleteTimer();
    void MenuItem1Click();
    void MenuItem5Click();
    void OpenMenu();
    void MenuItemBeendenClick();
    void SaveSettings();
    // "Diagnose speichern…": the log and a summary into a file the user chooses.
    void SaveDiagnostics();
    // "Benachrichtigungen pausieren" and "Benachrichtigungen fortsetzen".
    void MenuItemPauseClick();

private:
    void Wire();
    void StartUp();
    bool Step();
    bool StepWithText(const QString& text);
    bool HeldBackByStartUp(std::function<void()> command);
    void LoadSettings();
    void FindApiKeyOutsideTheStore();
    bool ArmLeftoverCleanUp();
    void ImportRun();
    void Relocate(const std::string& targetPath, bool autostart);
    void ApplyAdministeredSettings(bool firstStart);
    void LogEvent(const std::string& line);
    void RunClickAction(int selectorIndex);
    void ShowListAfterPoll();
    void BringNotifyListToFront();
    void ShowNotices();
    void WireAnnouncements();
    void ShowPause();
    void Guarded(const std::function<void()>& work);
    // The program's error report, as for any error in a handler: the user goes on or ends it.
    void ReportSettingsFailure(const settings::Failure& failure);

    ShellServices services_;
    platform::Desktop& desktop_;
    Projectapi::ApiSession session_;
    std::unique_ptr<RememberedProxyLogins> rememberedProxyLogins_;
    std::unique_ptr<ProxySignInPrompt> signInPrompt_;
    SettingsKeeper keeper_;
    std::unique_ptr<TFormTrayIcon> page_;
    std::unique_ptr<NotificationAreaIcon> tray_;
    std::unique_ptr<NotificationPoll> poll_;
    std::unique_ptr<AnnouncedIds> announcedIds_;
    std::unique_ptr<PollCatchUp> catchUp_;
    bool announcedIdsFailureShown_ = false;
    QPointer<TFormLoad> loadForm_;
    QPointer<TFNotyList> notifyList_;
    std::unique_ptr<TFormXMLUpload> uploadDialog_;
    std::string appVersion_;
    bool keyFromFileName_ = false;

    // Start-up lets the message loop run (the loading window's steps, message boxes), so
    // commands arrive while it is still under way. "Beenden" then ends start-up at its next
    // step and the program once start-up has returned; the settings page's commands wait
    // until every stored setting is loaded.
    bool startingUp_ = false;
    bool quitAfterStartUp_ = false;
    std::vector<std::function<void()>> afterStartUp_;
};
