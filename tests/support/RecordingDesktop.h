#pragma once

#include "platform/Desktop.h"
#include "platform/ProcessLauncher.h"

#include <functional>
#include <string>
#include <vector>

// Records what the program would have shown, waited for or opened, without blocking.
class RecordingDesktop : public platform::Desktop {
public:
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (onMessage)
            onMessage(text);
    }
    bool ReportError(const std::string& text) override {
        errorReports.push_back(text);
        return goOnAfterError;
    }
    void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
    void OpenUrl(const std::string& address) override { openedUrls.push_back(address); }
    void Terminate() override { ++terminations; }
    void SetExitStatus(int status) override { exitStatus = status; }
    std::string AskSaveFileName(const std::string&, const std::string& suggestedPath) override {
        suggestedSavePaths.push_back(suggestedPath);
        if (saveFileNames.empty())
            return saveFileName;
        const std::string chosen = saveFileNames.front();
        saveFileNames.erase(saveFileNames.begin());
        return chosen;
    }
    bool Ask(const std::string& question) override {
        questions.push_back(question);
        return answerYes;
    }

    std::vector<std::string> messages;
    std::vector<std::string> errorReports;
    std::vector<int> pauses;
    std::vector<std::string> openedUrls;
    int terminations = 0;
    int exitStatus = 0;
    bool goOnAfterError = true;
    std::vector<std::string> suggestedSavePaths;
    std::string saveFileName; // what the user chooses; empty: cancelled
    // What the user chooses each time the dialog is shown, before saveFileName.
    std::vector<std::string> saveFileNames;
    std::vector<std::string> questions;
    bool answerYes = false;
    std::function<void(const std::string&)> onMessage;
};

// Records the programs that would have been started.
class RecordingLauncher : public platform::ProcessLauncher {
public:
    struct Start {
        std::string program;
        std::vector<std::string> arguments;
        Environment environment;
    };
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment) override {
        // Recorded whatever succeed says, so refused starts are listed too.
        starts.push_back({program, arguments, environment});
        return succeed;
    }
    std::vector<Start> starts;
    bool succeed = true;
};
