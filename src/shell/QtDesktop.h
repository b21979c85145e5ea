#pragma once

#include "platform/Desktop.h"

// The program's desktop edges: Qt message boxes, a real pause, the default browser.
class QtDesktop : public platform::Desktop {
public:
    void ShowMessage(const std::string& text) override;
    bool ReportError(const std::string& text) override;
    void Pause(int milliseconds) override;
    void OpenUrl(const std::string& address) override;
    void Terminate() override;
    void SetExitStatus(int status) override;

private:
    int exitStatus_ = 0;
};
