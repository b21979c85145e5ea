#pragma once

#include <string>

namespace platform {

// The edges of the desktop that a test cannot drive: modal message boxes, pausing the
// GUI thread, the default browser. The program's implementation uses Qt widgets; tests
// record the calls instead.
class Desktop {
public:
    virtual ~Desktop() = default;

    // A plain modal message box with one OK button; returns when it is closed.
    virtual void ShowMessage(const std::string& text) = 0;
    // The application's error report; true when the user chooses to go on, false to end
    // the program.
    virtual bool ReportError(const std::string& text) = 0;
    // Blocks the GUI thread.
    virtual void Pause(int milliseconds) = 0;
    // Hands the address to the default browser; the outcome is not looked at.
    virtual void OpenUrl(const std::string& address) = 0;
    // The application object's terminate: the message loop stops after the current
    // event (also when asked before the loop has started) and the program exits with the
    // exit status set last (0 unless set).
    virtual void Terminate() = 0;
    // The status the program exits with, however it ends; an import run tells the program
    // that started it how the upload went.
    virtual void SetExitStatus(int status) = 0;
    // Asks where to save a file, starting with `suggestedPath`; empty when the user cancels.
    // The dialog itself asks nothing about a file that is there already: the caller does.
    virtual std::string AskSaveFileName(const std::string& caption, const std::string& suggestedPath) {
        (void)caption;
        (void)suggestedPath;
        return {};
    }
    // A modal question with the answers "Ja" and "Nein" ("Nein" when it is closed otherwise);
    // true for "Ja".
    virtual bool Ask(const std::string& question) {
        (void)question;
        return false;
    }
};

} // namespace platform

#include <exception>
#include <functional>

namespace platform {

// Runs one handler, or one piece of start-up; an error that escapes it is shown as the
// application's error report and the rest of the piece is skipped. Choosing to end the
// program in the report terminates it.
inline void RunReportingErrors(Desktop& desktop, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        if (!desktop.ReportError(error.what()))
            desktop.Terminate();
    }
}

} // namespace platform
