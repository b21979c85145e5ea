#include "shell/TrayProgram.h"

#include "forms/ProxySignInPrompt.h"
#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "forms/uTrayIcon.h"
#include "platform/Desktop.h"
#include "platform/Timer.h"
#include "platform/Utf8Path.h"
#include "platform/WebAddress.h"
#include "service/Projectapi.h"
#include "shell/DiagnosticsExport.h"
#include "shell/DiagnosticsLogFile.h"
#include "shell/ExecutableRelocation.h"
#include "shell/NotificationAreaIcon.h"
#include "shell/NotificationPoll.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

constexpr int kLeftoverDelayMs = 20000;

} // namespace

TrayProgram::TrayProgram(ShellServices services)
    : services_(std::move(services)), desktop_(*services_.desktop),
      keeper_(services_.openStore, *services_.protection, *services_.autostart),
      page_(std::make_unique<TFormTrayIcon>()), tray_(std::make_unique<NotificationAreaIcon>()) {
    TimerDelete = new platform::Timer(this, kLeftoverDelayMs, false);
    TimerDelete->OnTimer = [this] { TimerDeleteTimer(); };
    auto showBalloon = services_.showBalloon;
    if (!showBalloon)
        showBalloon = [tray = tray_.get()](const Balloon& balloon) { tray->ShowBalloon(balloon); };
    poll_ = std::make_unique<NotificationPoll>(session_, desktop_, std::move(showBalloon));
    if (services_.credentials) {
        rememberedProxyLogins_ = std::make_unique<RememberedProxyLogins>(*services_.credentials);
        session_.UseRememberedProxyCredentials(rememberedProxyLogins_.get());
    }
    signInPrompt_ = std::make_unique<ProxySignInPrompt>(session_, desktop_);
    poll_->UseSignInPrompt(signInPrompt_.get());
    Wire();
}

TrayProgram::~TrayProgram() {
    // The list window leaves the Qt parent once it has a taskbar button of its own.
    delete notifyList_.data();
}

TFormLoad* TrayProgram::LoadForm() const {
    return loadForm_;
}

TFNotyList* TrayProgram::NotifyList() const {
    return notifyList_;
}

void TrayProgram::Wire() {
    page_->UseContextMenu(tray_->IconPopupMenu);
    connect(page_.get(), &TFormTrayIcon::SaveRequested, this, [this] { SaveSettings(); });
    connect(page_.get(), &TFormTrayIcon::QuitRequested, this, [this] { MenuItemBeendenClick(); });
    connect(page_.get(), &TFormTrayIcon::DiagnosticsRequested, this, [this] { SaveDiagnostics(); });
    connect(tray_.get(), &NotificationAreaIcon::OpenWebsiteRequested, this, [this] { MenuItem5Click(); });
    connect(tray_.get(), &NotificationAreaIcon::SettingsRequested, this, [this] { OpenMenu(); });
    connect(tray_.get(), &NotificationAreaIcon::CheckNowRequested, this,
            [this] { poll_->Timer1Timer(PollTrigger::User); });
    connect(tray_.get(), &NotificationAreaIcon::BalloonClicked, this, [this] { poll_->BalloonClicked(); });
    connect(tray_.get(), &NotificationAreaIcon::ListRequested, this, [this] { MenuItem1Click(); });
    connect(tray_.get(), &NotificationAreaIcon::QuitRequested, this, [this] { MenuItemBeendenClick(); });
    connect(tray_.get(), &NotificationAreaIcon::SingleClickActionDue, this,
            [this] { RunClickAction(page_->SingleClickEntry()); });
    connect(tray_.get(), &NotificationAreaIcon::DoubleClickActionDue, this,
            [this] { RunClickAction(page_->DoubleClickEntry()); });
    connect(poll_.get(), &NotificationPoll::KeyMissing, this, [this] { MenuItem1Click(); });
    connect(poll_.get(), &NotificationPoll::NotificationsListed, this, [this] { ShowListAfterPoll(); });
    connect(poll_.get(), &NotificationPoll::ProblemChanged, this,
            [this] { tray_->ShowProblem(poll_->Problem()); });
}

void TrayProgram::Guarded(const std::function<void()>& work) {
    // Once "Beenden" has come during start-up, nothing more of it runs.
    if (quitAfterStartUp_)
        return;
    platform::RunReportingErrors(desktop_, work);
}

void TrayProgram::ReportSettingsFailure(const settings::Failure& failure) {
    if (quitAfterStartUp_)
        return;
    if (!desktop_.ReportError(failure.message))
        desktop_.Terminate();
}

void TrayProgram::SaveSettings() {
    // Saving before start-up has loaded the stored settings would overwrite them.
    if (HeldBackByStartUp([this] { SaveSettings(); }))
        return;
    Guarded([this] {
        page_->setVisible(false);
        const std::string targetPath = keyFromFileName_
                                           ? Projectapi::FileNameWithoutApiKey(services_.executablePath)
                                                 .value_or(services_.executablePath)
                                           : services_.executablePath;
        SettingsToSave entered = page_->Entered();
        entered.executable = targetPath;
        if (services_.log)
            services_.log->KeepOut(entered.apiKey);
        session_.SetApiKey(entered.apiKey);
        poll_->KeySaved(entered.apiKey);
        poll_->SetIntervalMinutes(entered.interval);
        poll_->ShowEveryMessage = entered.showEvery;
        const std::optional<settings::Failure> failure = keeper_.Save(entered);
        ShowNotices();
        if (failure) {
            ReportSettingsFailure(*failure);
            return;
        }
        LogEvent("settings saved: interval " + std::to_string(entered.interval) + " min, autostart " +
                 (entered.autostart ? "on" : "off"));
        if (keyFromFileName_)
            Relocate(targetPath, entered.autostart);
    });
}

void TrayProgram::LogEvent(const std::string& line) {
    if (services_.log)
        services_.log->Write(line);
}

void TrayProgram::SaveDiagnostics() {
    Guarded([this] {
        if (!services_.log) {
            desktop_.ShowMessage(tr("Es gibt kein Diagnose-Protokoll.").toStdString());
            return;
        }
        const std::filesystem::path suggested =
            services_.log->Folder() / ("taskvale-zaza-diagnose-" + appVersion_ + ".tar");
        const std::string chosen =
            desktop_.AskSaveFileName(tr("Diagnose speichern").toStdString(), platform::Utf8Text(suggested));
        if (chosen.empty())
            return;
        LogEvent("diagnostics saved");
        std::string failure;
        const std::string summary =
            DiagnosticsSummary(appVersion_, session_.BaseAddress(), !session_.ApiKey().empty(),
                               page_->Entered(), keeper_.Administered());
        if (!WriteDiagnosticsArchive(platform::Utf8Path(chosen), summary, services_.log->Files(), failure))
            desktop_.ShowMessage(tr("Die Diagnose konnte nicht gespeichert werden: %1")
                                     .arg(QString::fromStdString(failure))
                                     .toStdString());
    });
}

// Runs only after a save that stored the key, since the copy deletes this executable, whose
// name carries the key, after its start-up (option "i"); this process ends. When the copy
// cannot be made or started, the program stays under its present name, and the stored paths
// are removed so that nothing names a missing file; the next save tries again.
void TrayProgram::Relocate(const std::string& targetPath, bool autostart) {
    if (relocation::MoveToKeyFreeName(services_.executablePath, targetPath, *services_.launcher)) {
        desktop_.Terminate();
        return;
    }
    // The present name carries the key: no stored value may name it, so the program is not
    // started at log-on until it could move.
    const QString text =
        autostart ? tr("Das Programm konnte nicht nach \"%1\" verschoben werden. Es läuft unter seinem "
                       "bisherigen Namen weiter. Der Autostart wird eingerichtet, sobald das Verschieben "
                       "gelingt; beim nächsten Speichern versucht das Programm es erneut.")
                  : tr("Das Programm konnte nicht nach \"%1\" verschoben werden. Es läuft unter seinem "
                       "bisherigen Namen weiter. Beim nächsten Speichern versucht das Programm es erneut.");
    desktop_.ShowMessage(text.arg(QString::fromStdString(targetPath)).toStdString());
    keeper_.ForgetExecutable();
    ShowNotices();
}

void TrayProgram::OpenMenu() {
    // The settings page comes once it shows the stored settings.
    if (HeldBackByStartUp([this] { OpenMenu(); }))
        return;
    page_->ShowPage();
}

void TrayProgram::MenuItemBeendenClick() {
    tray_->Hide();
    if (startingUp_) {
        // Start-up still uses the loading window: it ends at its next step, and the program
        // once start-up has returned. An open message box ends now.
        quitAfterStartUp_ = true;
        afterStartUp_.clear();
        desktop_.Terminate();
        return;
    }
    // Owned windows go first, the last created first.
    delete notifyList_.data();
    delete loadForm_.data();
    page_->hide();
    desktop_.Terminate();
}

void TrayProgram::MenuItem1Click() {
    // Start-up has not finished: there is no list window to show yet.
    if (!notifyList_)
        return;
    BringNotifyListToFront();
    notifyList_->SetVersion(appVersion_);
}

void TrayProgram::ShowListAfterPoll() {
    if (!page_->OpensListAfterUpdate())
        return;
    BringNotifyListToFront();
    notifyList_->SetShowInTaskBarAlways();
}

void TrayProgram::BringNotifyListToFront() {
    notifyList_->setVisible(true);
    notifyList_->setEnabled(true);
    notifyList_->show();
    notifyList_->raise();
    notifyList_->activateWindow();
}

void TrayProgram::MenuItem5Click() {
    platform::OpenWebAddress(desktop_, session_.BaseAddress());
}

void TrayProgram::RunClickAction(int selectorIndex) {
    switch (selectorIndex) {
    case 0:
        MenuItem1Click();
        break;
    case 1:
        MenuItem5Click();
        break;
    default:
        break;
    }
}
