#include "shell/TrayProgram.h"

#include "forms/ImportExitStatus.h"
#include "forms/ProxySignInPrompt.h"
#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "forms/uTrayIcon.h"
#include "platform/Desktop.h"
#include "platform/DiagnosticsFolder.h"
#include "platform/Timer.h"
#include "platform/Utf8Path.h"
#include "platform/WebAddress.h"
#include "service/Projectapi.h"
#include "service/ProxySettings.h"
#include "shell/DiagnosticsExport.h"
#include "shell/DiagnosticsLogFile.h"
#include "shell/ExecutableRelocation.h"
#include "shell/NoticeText.h"
#include "shell/NotificationAreaIcon.h"
#include "shell/NotificationPoll.h"
#include "shell/SettingsPolicy.h"
#include "taskvale-version.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

// The program's name, in every language.
constexpr const char* kTitle = "Taskvale-Zaza";
constexpr int kTimer1AfterStoredIntervalMs = 30000;
constexpr int kLeftoverDelayMs = 20000;

// The proxy passwords that the environment gives, so that the log strikes them wherever they
// would show; an address that cannot be read carries none the program would send.
void KeepProxyPasswordsOutOf(DiagnosticsLogFile& log) {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        try {
            log.KeepOut(Projectapi::ParseProxyAddress(value, name).password);
        } catch (const std::exception&) {
        }
    }
}

bool NamesExistingFile(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(platform::Utf8Path(path), ignored);
}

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

// Each step lets the message loop run; start-up goes on after it unless "Beenden" came.
bool TrayProgram::Step() {
    if (quitAfterStartUp_)
        return false;
    loadForm_->StepProgress();
    return !quitAfterStartUp_;
}

bool TrayProgram::StepWithText(const QString& text) {
    if (quitAfterStartUp_)
        return false;
    loadForm_->SetZazaText(text);
    return Step();
}

bool TrayProgram::HeldBackByStartUp(std::function<void()> command) {
    if (!startingUp_)
        return false;
    afterStartUp_.push_back(std::move(command));
    return true;
}

void TrayProgram::ShowNotices() {
    for (const platform::Notice& notice : keeper_.TakeNotices())
        desktop_.ShowMessage(NoticeText(notice).toStdString());
}

void TrayProgram::FormCreate() {
    startingUp_ = true;
    StartUp();
    startingUp_ = false;
    if (quitAfterStartUp_) {
        MenuItemBeendenClick();
        return;
    }
    // What waited runs once the message loop has taken over, after the window's first show.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const auto& command : std::exchange(afterStartUp_, {}))
                command();
        },
        Qt::QueuedConnection);
}

void TrayProgram::StartUp() {
    appVersion_ = TASKVALE_VERSION_TEXT;
    loadForm_ = new TFormLoad(page_.get(), desktop_);
    loadForm_->setWindowTitle(QString::fromStdString(kTitle + appVersion_));
    if (!Step())
        return;
    page_->SetHideOnFirstShow();
    page_->setWindowTitle(page_->windowTitle() + " " + QString::fromStdString(appVersion_));
    keyFromFileName_ = false;
    session_.SetLog(services_.log);
    if (services_.log)
        KeepProxyPasswordsOutOf(*services_.log);
    LogEvent("start: version " + appVersion_ + ", " + platform::OperatingSystemName() +
             (services_.commandLine.HasOption("tevraxml") ? ", import run" : ""));
    if (services_.managedSettings)
        keeper_.SetAdministered(
            ReadAdministeredSettings(*services_.managedSettings, services_.executablePath, services_.log));
    session_.SetAdministeredProxy({keeper_.Administered().fixed.proxyAddress.value_or(""),
                                   keeper_.Administered().presets.proxyAddress.value_or("")});
    if (!StepWithText(tr("Open Registry")))
        return;

    const bool opened = keeper_.OpenForLoading();
    ShowNotices();
    bool keyStored = false;
    if (opened) {
        std::optional<std::string> storedKey;
        Guarded([&] { storedKey = keeper_.StoredApiKey(); });
        ShowNotices();
        keyStored = storedKey.has_value();
        if (storedKey) {
            if (services_.log)
                services_.log->KeepOut(*storedKey);
            session_.SetApiKey(*storedKey);
            page_->ShowApiKey(*storedKey);
            page_->setVisible(false);
        } else {
            loadForm_->setVisible(true);
            if (!Step())
                return;
            FindApiKeyOutsideTheStore();
            // The settings page asks for the key, or shows the key that was found.
            page_->ShowPage();
        }
        if (!StepWithText(tr("API KEY done")))
            return;
        LoadSettings();
    }
    keeper_.CloseAfterLoading();
    if (!StepWithText(tr("First Registry Done")))
        return;

    Guarded([&] {
        if (keeper_.AutostartStarts(services_.executablePath))
            page_->CheckAutostart();
    });
    ApplyAdministeredSettings(!keyStored);
    if (!StepWithText(tr("Close Registry")))
        return;

    if (services_.commandLine.HasOption("i") && !ArmLeftoverCleanUp())
        return;
    if (services_.commandLine.HasOption("tevraxml"))
        Guarded([this] { ImportRun(); });

    if (!StepWithText(tr("Lade Anwendung")))
        return;
    notifyList_ = new TFNotyList(
        page_.get(), desktop_, session_, [this] { poll_->Timer1Timer(PollTrigger::User); },
        signInPrompt_.get());
    connect(poll_.get(), &NotificationPoll::NotificationsRead, notifyList_, &TFNotyList::ShowNotifications);
    poll_->SetListReady();
    loadForm_->setVisible(false);
}

// An installer may write the key into the executable's file name, and a save then moves the
// program to a name without it; otherwise settings.ini beside the executable may hold it.
void TrayProgram::FindApiKeyOutsideTheStore() {
    // A per-machine installation names its program itself: the user enters the key.
    const bool mayCarryKey = !keeper_.Administered().installedForMachine;
    if (const auto fromName =
            mayCarryKey ? Projectapi::ApiKeyFromFileName(services_.executablePath) : std::nullopt) {
        if (services_.log)
            services_.log->KeepOut(*fromName);
        session_.SetApiKey(*fromName);
        page_->ShowApiKey(*fromName);
        keyFromFileName_ = true;
        return;
    }
    if (const auto fromIni = ApiKeyFromSettingsIni(services_.executablePath)) {
        if (services_.log)
            services_.log->KeepOut(*fromIni);
        session_.SetApiKey(*fromIni);
        page_->ShowApiKey(*fromIni);
    }
}

void TrayProgram::LoadSettings() {
    std::vector<std::string> errors;
    const StoredSettings stored = keeper_.LoadRemaining(errors);
    if (stored.interval) {
        poll_->IntervalMinutes = *stored.interval;
        poll_->Timer1->SetInterval(kTimer1AfterStoredIntervalMs);
    }
    if (stored.showEvery)
        poll_->ShowEveryMessage = *stored.showEvery;
    page_->ShowStoredSettings(stored);
    for (const std::string& error : errors)
        Guarded([&] { throw platform::StoreError(error); });
}

bool TrayProgram::ArmLeftoverCleanUp() {
    TimerDelete->SetEnabled(true);
    if (!Step())
        return false;
    loadForm_->SetZazaText(tr("Setup Running"));
    return !quitAfterStartUp_;
}

void TrayProgram::TimerDeleteTimer() {
    TimerDelete->SetEnabled(false);
    if (!services_.commandLine.HasOption("i"))
        return;
    const std::string path = services_.commandLine.GetOptionValue("i");
    relocation::DeleteLeftover(path.empty() ? services_.replacedExecutable : path, services_.executablePath);
}

void TrayProgram::ImportRun() {
    // The program that started this run learns from the exit status whether its file was
    // imported: until an upload has ended, however the program ends counts as not imported.
    desktop_.SetExitStatus(ImportExitStatus::kNotImported);
    loadForm_->setVisible(false);
    if (!uploadDialog_)
        uploadDialog_ = std::make_unique<TFormXMLUpload>(desktop_, session_, signInPrompt_.get());
    const std::string file = services_.commandLine.GetOptionValue("tevraxml");
    if (!NamesExistingFile(file))
        return;
    if (!session_.KeyUsableFor(Projectapi::ApiSession::KeyUse::Import)) {
        desktop_.ShowMessage(tr("Bitte den API Key für den Zugriff konfigurieren").toStdString());
        return;
    }
    poll_->Timer1->SetEnabled(false);
    uploadDialog_->show();
    uploadDialog_->SetVersion(appVersion_);
    uploadDialog_->SetXMLFilename(file);
    uploadDialog_->QueryProjects();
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
        const SettingsToSave entered = page_->Entered();
        if (services_.log)
            services_.log->KeepOut(entered.apiKey);
        session_.SetApiKey(entered.apiKey);
        poll_->KeySaved(entered.apiKey);
        poll_->SetIntervalMinutes(entered.interval);
        poll_->ShowEveryMessage = entered.showEvery;
        try {
            keeper_.Save(entered, targetPath);
        } catch (...) {
            ShowNotices();
            throw;
        }
        ShowNotices();
        LogEvent("settings saved: interval " + std::to_string(entered.interval) + " min, autostart " +
                 (entered.autostart ? "on" : "off"));
        if (keyFromFileName_)
            Relocate(targetPath, entered.autostart);
    });
}

// Presets stand until the user's first save; fixed values always, on the page as in the poll.
void TrayProgram::ApplyAdministeredSettings(bool firstStart) {
    const AdministeredSettings& administered = keeper_.Administered();
    if (firstStart && administered.presets.autostart && !administered.fixed.autostart)
        page_->SetAutostart(*administered.presets.autostart);
    page_->ShowFixedSettings(administered.fixed);
    const StoredSettings& fixed = administered.fixed.settings;
    if (fixed.interval)
        poll_->IntervalMinutes = *fixed.interval;
    if (fixed.showEvery)
        poll_->ShowEveryMessage = *fixed.showEvery;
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
