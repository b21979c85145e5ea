#pragma once

#include "shell/QtDesktop.h"
#include "shell/ShellServices.h"

#include <QApplication>
#include <QTranslator>
#include <memory>
#include <optional>
#include <string>

class DiagnosticsLogFile;
class TrayProgram;
namespace platform {
class ManagedSettingsSource;
class Autostart;
class NetworkWatch;
class QuietTime;
class ResumeWatch;
class CredentialVault;
class DataProtection;
class DesktopNotifications;
class ProcessLauncher;
class ProgramInstance;
} // namespace platform

// The application object: title, icon, the platform's services, and the last line of
// defence that turns an error escaping an event handler into the error report.
class TaskvaleApplication : public QApplication {
public:
    TaskvaleApplication(int& argc, char** argv);
    ~TaskvaleApplication() override;

    ShellServices Services();
    // One tray program per user session (shell/InstanceHandover.h): the exit status when this
    // process is to end, having handed over to the running one or said that it does not answer.
    std::optional<int> HandOverToRunningCopy();
    // From now on a second start and the installer reach the program: to show its settings
    // page, or to end as "Beenden" does.
    void ForwardRequestsTo(TrayProgram& program);
    // Shows the main window and runs the message loop, unless start-up already ended the
    // program; returns the exit status.
    int Run(QWidget& mainWindow);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator translation_;
    QtDesktop desktop_;
    std::unique_ptr<platform::DataProtection> protection_;
    std::unique_ptr<platform::CredentialVault> credentials_;
    std::unique_ptr<platform::Autostart> autostart_;
    std::unique_ptr<platform::ProcessLauncher> launcher_;
    std::unique_ptr<platform::ProgramInstance> instance_;
    platform::CommandLine commandLine_;
    std::unique_ptr<platform::ManagedSettingsSource> managedSettings_;
    std::unique_ptr<DiagnosticsLogFile> log_;
    std::unique_ptr<platform::QuietTime> quietTime_;
    std::unique_ptr<platform::ResumeWatch> resumeWatch_;
    std::unique_ptr<platform::NetworkWatch> networkWatch_;
    std::unique_ptr<platform::DesktopNotifications> notifications_;
    std::string executablePath_;
};
