#pragma once

#include "platform/Desktop.h"

#include <QCoreApplication>
#include <vector>

class QMessageBox;

// The program's desktop edges: Qt message boxes, a real pause, the default browser.
class QtDesktop : public platform::Desktop {
    Q_DECLARE_TR_FUNCTIONS(QtDesktop)

public:
    void ShowMessage(const std::string& text) override;
    bool ReportError(const std::string& text) override;
    void Pause(int milliseconds) override;
    void OpenUrl(const std::string& address) override;
    void Terminate() override;

    void SetExitStatus(int status) override;
    std::string AskSaveFileName(const std::string& caption, const std::string& suggestedPath) override;
    bool Ask(const std::string& question) override;

    // The status the program ends with.
    int ExitStatus() const { return exitStatus_; }

    // The program was asked to end, possibly before its message loop has run.
    bool Terminated() const { return terminated_; }

private:
    // Runs the box modally unless the program is ending.
    void Run(QMessageBox& box);

    std::vector<QMessageBox*> openBoxes_;
    bool terminated_ = false;
    int exitStatus_ = 0;
};
