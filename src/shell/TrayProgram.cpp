#include "shell/TrayProgram.h"

#include "forms/ProxySignInPrompt.h"
#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "forms/uTrayIcon.h"
#include "platform/Desktop.h"
#include "platform/NetworkWatch.h"
#include "platform/QuietTime.h"
#include "platform/ResumeWatch.h"
#include "platform/Timer.h"
#include "platform/Utf8Path.h"
#include "platform/WebAddress.h"
#include "service/Projectapi.h"
#include "shell/AnnouncedIds.h"
#include "shell/Announcements.h"
#include "shell/DiagnosticsExport.h"
#include "shell/DiagnosticsLogFile.h"
#include "shell/ExecutableRelocation.h"
#include "shell/NoticeText.h"
#include "shell/NotificationAreaIcon.h"
#include "shell/NotificationPoll.h"
#include "shell/PollCatchUp.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

constexpr int kLeftoverDelayMs = 20000;

} // namespace

TrayProgram::TrayProgram(ShellServices services)
    : services_(std::move(services)), desktop_(*services_.desktop),
      keeper_(services_.openStore, *services_.protection, *services_.autostart),
      page_(std::make_unique<TFormTrayIcon>()),
      tray_(std::make_unique<NotificationAreaIcon>(services_.notifications)) {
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
    WireAnnouncements();
}

TrayProgram::~TrayProgram() {
    // The desktop's watches outlive the program.
    if (services_.quietTime)
        services_.quietTime->OnChange = nullptr;
    if (services_.networkWatch)
        services_.networkWatch->OnNetworkReturned = nullptr;
    if (services_.resumeWatch)
        services_.resumeWatch->OnResumed = nullptr;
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
    connect(tray_.get(), &NotificationAreaIcon::DiagnosticsRequested, this, [this] { SaveDiagnostics(); });
    connect(tray_.get(), &NotificationAreaIcon::CheckNowRequested, this,
            [this] { poll_->Timer1Timer(PollTrigger::User); });
    connect(tray_.get(), &NotificationAreaIcon::BalloonClicked, this, [this] { poll_->BalloonClicked(); });
    connect(tray_.get(), &NotificationAreaIcon::ListRequested, this, [this] { MenuItem1Click(); });
    connect(tray_.get(), &NotificationAreaIcon::LinkRequested, this,
            [this](const QString& link) { platform::OpenWebAddress(desktop_, link.toStdString()); });
    connect(tray_.get(), &NotificationAreaIcon::MarkReadRequested, this, [this](const QString& id) {
        if (notifyList_)
            notifyList_->MarkReadFromNotification(id.toStdString());
    });
    connect(tray_.get(), &NotificationAreaIcon::QuitRequested, this, [this] { MenuItemBeendenClick(); });
    connect(tray_.get(), &NotificationAreaIcon::SingleClickActionDue, this,
            [this] { RunClickAction(page_->SingleClickEntry()); });
    connect(tray_.get(), &NotificationAreaIcon::DoubleClickActionDue, this,
            [this] { RunClickAction(page_->DoubleClickEntry()); });
    connect(poll_.get(), &NotificationPoll::KeyMissing, this, [this] { MenuItem1Click(); });
    connect(poll_.get(), &NotificationPoll::NotificationsListed, this, [this] { ShowListAfterPoll(); });
    connect(poll_.get(), &NotificationPoll::ProblemChanged, this,
            [this] { tray_->ShowProblem(poll_->Problem()); });
    connect(poll_.get(), &NotificationPoll::NotificationsRead, this,
            [this](const Projectapi::NotificationList& notifications) {
                tray_->ShowCount(notifications.Listed());
            });
}

void TrayProgram::WireAnnouncements() {
    Announcements& announcer = poll_->Announcer();
    if (services_.openStore && services_.protection) {
        announcedIds_ = std::make_unique<AnnouncedIds>(services_.openStore, *services_.protection);
        announcer.UseAnnouncedIds(announcedIds_.get());
    }
    announcer.UseQuietTime(services_.quietTime);
    // Said once a run: the store refuses every write alike.
    announcer.OnSaveFailed = [this](const std::string& reason) {
        LogEvent("announced notifications not stored: " + reason);
        if (std::exchange(announcedIdsFailureShown_, true))
            return;
        desktop_.ShowMessage(
            tr("Welche Nachrichten schon gemeldet wurden, kann nicht gespeichert werden (%1). "
               "Nach einem Neustart meldet das Programm sie noch einmal.")
                .arg(QString::fromStdString(reason))
                .toStdString());
    };
    connect(&announcer, &Announcements::PauseChanged, this, [this] { ShowPause(); });
    connect(tray_.get(), &NotificationAreaIcon::PauseToggleRequested, this, [this] { MenuItemPauseClick(); });

    catchUp_ = std::make_unique<PollCatchUp>([this] { poll_->CatchUp(); });
    catchUp_->Log = [this](const std::string& line) { LogEvent(line); };
    if (services_.networkWatch)
        services_.networkWatch->OnNetworkReturned = [this] { catchUp_->NetworkReturned(); };
    if (services_.resumeWatch)
        services_.resumeWatch->OnResumed = [this] {
            poll_->Announcer().Resumed();
            catchUp_->SystemResumed();
        };
    connect(poll_.get(), &NotificationPoll::PollEnded, this, [this](bool noConnection) {
        catchUp_->PollEnded(noConnection, poll_->IntervalMilliseconds(), poll_->Timer1->RemainingTime());
        if (announcedIds_)
            for (const platform::Notice& notice : announcedIds_->TakeNotices())
                desktop_.ShowMessage(NoticeText(notice).toStdString());
    });
}

void TrayProgram::MenuItemPauseClick() {
    Announcements& announcer = poll_->Announcer();
    if (announcer.Paused())
        announcer.EndPause();
    else
        announcer.Pause();
    LogEvent(announcer.Paused() ? "notifications paused for an hour" : "notifications resumed");
}

void TrayProgram::ShowPause() {
    const Announcements& announcer = poll_->Announcer();
    tray_->ShowPause(
        announcer.Paused()
            ? tr("Benachrichtigungen pausiert bis %1").arg(announcer.PausedUntil().time().toString("HH:mm"))
            : QString());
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
        poll_->Announcer().OnlyNew = entered.onlyNew;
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
        // Where the user finds it again to send it: the Documents folder, not the hidden log's.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        std::string suggested =
            platform::PathText(platform::Utf8Path(QDir::toNativeSeparators(folder).toStdString()) /
                               DiagnosticsArchiveName(QDate::currentDate()));
        for (;;) {
            const std::string chosen =
                desktop_.AskSaveFileName(tr("Diagnose speichern").toStdString(), suggested);
            if (chosen.empty())
                return;
            LogEvent("diagnostics saved");
            const std::string summary =
                DiagnosticsSummary(appVersion_, {session_.BaseAddress(), session_.BaseAddressOrigin()},
                                   !session_.ApiKey().empty(), page_->Entered(), keeper_.Administered());
            const auto mayReplace = [&] {
                return desktop_.Ask(tr("Die Datei \"%1\" gibt es schon. Soll sie ersetzt werden?")
                                        .arg(QString::fromStdString(chosen))
                                        .toStdString());
            };
            std::string failure;
            switch (WriteDiagnosticsArchive(platform::Utf8Path(chosen), summary, services_.log->Files(),
                                            mayReplace, failure)) {
            case ArchiveOutcome::Written:
                return;
            case ArchiveOutcome::Kept:
                // The user keeps that file and chooses another name.
                suggested = chosen;
                continue;
            case ArchiveOutcome::Failed:
                desktop_.ShowMessage(tr("Die Diagnose konnte nicht gespeichert werden: %1")
                                         .arg(QString::fromStdString(failure))
                                         .toStdString());
                return;
            }
        }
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
    // A sequence of balloons or a catch-up poll must not hold the end back.
    poll_->Announcer().Stop();
    catchUp_->Stop();
    if (startingUp_) {
        // Start-up still uses the loading window: it ends at its next step, and the program
        // once start-up has returned. An open message box ends now.
        quitAfterStartUp_ = true;
        afterStartUp_.clear();
        desktop_.Terminate();
        return;
    }
    // Owned windows go first, the last created first, once the handler under way has returned:
    // "Beenden" may come while a window shows a message box, its handler still on the stack.
    for (QWidget* window :
         {static_cast<QWidget*>(notifyList_.data()), static_cast<QWidget*>(loadForm_.data())})
        if (window) {
            window->hide();
            window->deleteLater();
        }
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
    // While the user is busy, or when nothing new came, the window stays where it is.
    if (!page_->OpensListAfterUpdate() || !poll_->Announcer().MayOpenList())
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
