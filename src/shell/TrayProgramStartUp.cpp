// The tray program's start-up sequence: the loading window's steps, the stored settings and
// the key chain, the command-line options (the leftover clean-up and the import run), and the
// policies and presets of the IT department.
#include "shell/TrayProgram.h"

#include "forms/ImportExitStatus.h"
#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "forms/uTrayIcon.h"
#include "platform/Desktop.h"
#include "platform/LogFolder.h"
#include "platform/Timer.h"
#include "platform/Utf8Path.h"
#include "service/Projectapi.h"
#include "service/ProxySettings.h"
#include "shell/Announcements.h"
#include "shell/DiagnosticsLogFile.h"
#include "shell/ExecutableRelocation.h"
#include "shell/NoticeText.h"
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
    session_.UseServiceAddress(Projectapi::ChooseServiceAddress(
        keeper_.Administered().fixed.serviceAddress, keeper_.Administered().presets.serviceAddress));
    LogEvent("service address: " + std::string(Projectapi::OriginText(session_.BaseAddressOrigin())));
    if (!StepWithText(tr("Open Registry")))
        return;

    const bool opened = keeper_.OpenForLoading();
    ShowNotices();
    bool keyStored = false;
    if (opened) {
        settings::Result<std::optional<std::string>> stored = keeper_.StoredApiKey();
        ShowNotices();
        if (stored.failure)
            ReportSettingsFailure(*stored.failure);
        const std::optional<std::string>& storedKey = stored.value;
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

    const settings::Result<bool> autostart = keeper_.AutostartStarts(services_.executablePath);
    if (autostart.value)
        page_->CheckAutostart();
    if (autostart.failure)
        ReportSettingsFailure(*autostart.failure);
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
    const LoadedSettings loaded = keeper_.LoadRemaining();
    const StoredSettings& stored = loaded.values;
    if (stored.interval) {
        poll_->IntervalMinutes = *stored.interval;
        poll_->Timer1->SetInterval(kTimer1AfterStoredIntervalMs);
    }
    if (stored.showEvery)
        poll_->ShowEveryMessage = *stored.showEvery;
    if (stored.onlyNew)
        poll_->Announcer().OnlyNew = *stored.onlyNew;
    page_->ShowStoredSettings(stored);
    for (const settings::Failure& failure : loaded.failures)
        ReportSettingsFailure(failure);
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

// Presets stand until the user's first save; fixed values always, on the page as in the poll.
void TrayProgram::ApplyAdministeredSettings(bool firstStart) {
    const AdministeredSettings& administered = keeper_.Administered();
    if (firstStart && administered.presets.autostart && !administered.fixed.autostart)
        page_->SetAutostart(*administered.presets.autostart);
    page_->ShowFixedSettings(administered.fixed);
    const StoredSettings& fixed = administered.fixed;
    if (fixed.interval)
        poll_->IntervalMinutes = *fixed.interval;
    if (fixed.showEvery)
        poll_->ShowEveryMessage = *fixed.showEvery;
    if (fixed.onlyNew)
        poll_->Announcer().OnlyNew = *fixed.onlyNew;
}
