#include "shell/Application.h"

#include "platform/Autostart.h"
#include "platform/CommandLine.h"
#include "platform/CredentialVault.h"
#include "platform/DataProtection.h"
#include "platform/DesktopNotifications.h"
#include "platform/LogFolder.h"
#include "platform/ManagedSettingsSource.h"
#include "platform/NetworkWatch.h"
#include "platform/PreferredLanguages.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProcessPrivacy.h"
#include "platform/ProgramInstance.h"
#include "platform/QuietTime.h"
#include "platform/RelocatedCopyStart.h"
#include "platform/ResumeWatch.h"
#include "service/Projectapi.h"

#include "platform/Utf8Path.h"
#include "shell/DiagnosticsLogFile.h"
#include "shell/InstanceHandover.h"
#include "shell/TrayProgram.h"
#include "shell/UiLanguage.h"
#include "taskvale-version.h"

#include <QDir>
#include <QIcon>
#include <QWidget>

TaskvaleApplication::TaskvaleApplication(int& argc, char** argv)
    : QApplication(argc, argv), protection_(platform::CreateUserDataProtection()),
      credentials_(platform::CreateUserCredentialVault(*protection_)),
      autostart_(platform::CreateUserAutostart()), launcher_(platform::CreateProcessLauncher()),
      commandLine_(platform::ProgramArguments(argc, argv)), managedSettings_(platform::OpenManagedSettings()),
      log_(std::make_unique<DiagnosticsLogFile>(platform::Utf8Path(platform::LogFolder()))) {
    // Native separators: the path is stored, compared with the autostart value and handed to
    // the shell as Windows writes paths. Read from the system, not from the arguments, which
    // are overwritten below.
    executablePath_ = QDir::toNativeSeparators(applicationFilePath()).toStdString();
    if (const auto key = Projectapi::ApiKeyFromFileName(executablePath_))
        platform::HideFromCommandLine(argc, argv, *key);
    else
        platform::ExcludeFromErrorReports(executablePath_);
    setApplicationName("Taskvale-Zaza");
    // No display name: Qt would append it to every window caption (" — Taskvale-Zaza"), and the
    // captions are the program's own; message boxes fall back to the application name.
    setApplicationVersion(TASKVALE_VERSION_TEXT);
    setWindowIcon(QIcon(":/icons/taskvale-zaza.png"));
    // A tray program lives on with no window shown.
    setQuitOnLastWindowClosed(false);
    QStringList preferred;
    for (const std::string& language : platform::PreferredUiLanguages())
        preferred.append(QString::fromStdString(language));
    if (LoadTranslation(translation_, preferred))
        installTranslator(&translation_);
    notifications_ = platform::CreateDesktopNotifications();
}

TaskvaleApplication::~TaskvaleApplication() = default;

ShellServices TaskvaleApplication::Services() {
    ShellServices services;
    services.openStore = [](platform::StoreAccess access) {
        return platform::OpenSettingsStore(platform::RootKey::CurrentUser, access);
    };
    services.protection = protection_.get();
    services.credentials = credentials_.get();
    services.autostart = autostart_.get();
    services.desktop = &desktop_;
    services.launcher = launcher_.get();
    services.managedSettings = managedSettings_.get();
    services.log = log_.get();
    if (!quietTime_) {
        quietTime_ = platform::CreateDesktopQuietTime();
        resumeWatch_ = platform::CreateResumeWatch();
        networkWatch_ = platform::CreateNetworkWatch();
    }
    services.quietTime = quietTime_.get();
    services.resumeWatch = resumeWatch_.get();
    services.networkWatch = networkWatch_.get();
    services.notifications = notifications_.get();
    services.executablePath = executablePath_;
    services.commandLine = commandLine_;
    // The path names the API key: it goes no further than this process, not to the
    // browser or any other program started from here.
    services.replacedExecutable = qEnvironmentVariable(platform::kReplacedExecutableVariable).toStdString();
    qunsetenv(platform::kReplacedExecutableVariable);
    return services;
}

std::optional<int> TaskvaleApplication::HandOverToRunningCopy() {
    instance_ = platform::CreateProgramInstance();
    return ::HandOverToRunningCopy(*instance_, commandLine_, desktop_);
}

void TaskvaleApplication::ForwardRequestsTo(TrayProgram& program) {
    if (!instance_)
        return;
    instance_->OnShowSettings = [&program] { program.OpenMenu(); };
    instance_->OnEndRequested = [&program] { program.MenuItemBeendenClick(); };
    instance_->ListenForRequests(commandLine_.HasOption("tevraxml")
                                     ? platform::ProgramInstance::Role::ImportRun
                                     : platform::ProgramInstance::Role::TrayProgram);
}

int TaskvaleApplication::Run(QWidget& mainWindow) {
    if (desktop_.Terminated())
        return desktop_.ExitStatus();
    // The main window is shown once as the loop starts; a start-up that found its key
    // undoes this show and stays in the tray.
    mainWindow.show();
    return exec();
}

bool TaskvaleApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    platform::RunReportingErrors(desktop_, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
