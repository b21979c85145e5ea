#pragma once

#include "shell/QtDesktop.h"
#include "shell/ShellServices.h"

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Autostart;
class DataProtection;
class ProcessLauncher;
} // namespace platform

// The application object: title, icon, the platform's services, and the last line of
// defence that turns an error escaping an event handler into the error report.
class TaskvaleApplication : public QApplication {
public:
    TaskvaleApplication(int& argc, char** argv);
    ~TaskvaleApplication() override;

    ShellServices Services();
    // Shows the main window and runs the message loop, unless start-up already ended the
    // program; returns the exit status.
    int Run(QWidget& mainWindow);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QtDesktop desktop_;
    std::unique_ptr<platform::DataProtection> protection_;
    std::unique_ptr<platform::Autostart> autostart_;
    std::unique_ptr<platform::ProcessLauncher> launcher_;
    std::vector<std::string> arguments_;
};
