#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// One tray program per user session, and the channel by which others reach it.
//
// The tray program takes a per-user, per-session lock that the system releases when the
// process dies, so that a crashed program never blocks the next start. While it holds the
// lock it answers two requests from other processes of the same user: "show settings" (a
// second start hands over to it) and "end" (the installer and the uninstaller end it as
// "Beenden" does).
//
// Windows: the lock is the named mutex "Local\Taskvale-Zaza.<user SID>"; the channel is a
// hidden top-level window of the class "TaskvaleZazaInstance", titled "Taskvale-Zaza" for
// the tray program and "Taskvale-Zaza Import" for an import run. WM_CLOSE to it asks the
// program to end; the registered message "TaskvaleZaza.ShowSettings" asks the tray program
// to show its settings page. The installer relies on these names.
//
// Linux: the lock is an flock on "instance-<host>.lock" in ~/.local/state/taskvale-zaza/, the
// same for every start with one home folder whatever the environment says of runtime folders;
// the channel is the UNIX socket "instance-<host>.socket" beside it or, where that path is too
// long for a socket, in a folder made afresh in the runtime folder or /tmp; the lock file holds
// the socket's path. Each request is one line, "show-settings" or "end", which the program
// answers with "ok" once it took it; peers of other users are ignored. An import run has no
// channel there.
class ProgramInstance : public QObject {
public:
    enum class Role { TrayProgram, ImportRun };
    enum class Lock {
        Taken,         // this process is the tray program of the session
        HeldByAnother, // another tray program runs (and did not end within the wait)
        Unavailable,   // the lock cannot be had at all; Failure() says why
    };

    ~ProgramInstance() override;

    // Takes the lock of the tray program, waiting up to `wait` while another process holds
    // it (the relocated copy starts while the process it replaces is still ending). Blocks
    // the calling thread for at most `wait`. Once taken, the channel exists: requests sent
    // from then on are kept until ListenForRequests.
    virtual Lock TakeLock(std::chrono::milliseconds wait) = 0;

    // From now on requests are reported through the callbacks, starting with those that
    // came since the lock was taken (each kind once). An import run makes itself reachable
    // here (Windows only). False when this process cannot be reached; Failure() says why.
    bool ListenForRequests(Role role);

    // Why the lock or the channel could not be had.
    const std::string& Failure() const { return failure_; }

    // Run on the GUI thread from the message loop, never inside the call that received
    // the request, so they may end the program.
    std::function<void()> OnShowSettings;
    std::function<void()> OnEndRequested;

protected:
    enum class Request { ShowSettings, End };

    // Opens the channel for `role` if TakeLock has not already; false with Failure() set.
    virtual bool OpenChannel(Role role) = 0;
    // For the implementations, on the GUI thread.
    void Received(Request request);
    void SetFailure(std::string failure) { failure_ = std::move(failure); }

private:
    void Report(Request request);

    std::string failure_;
    bool listening_ = false;
    bool showSettingsKept_ = false;
    bool endKept_ = false;
};

std::unique_ptr<ProgramInstance> CreateProgramInstance();

// The sending side: true when the running tray program of this user's session took the
// request, which its message loop acknowledges. False at once when none runs, and after a few
// seconds when one runs but does not answer.
bool AskRunningToShowSettings();
bool AskRunningToEnd();

} // namespace platform
