// Another process of the program for the single-instance tests. Prints one line per event
// on stdout:
//   start [WAIT_MS]   starts as the tray program does: takes the lock (waiting up to
//                     WAIT_MS), prints "taken" and, once it listens, "listening"; when
//                     another holds the lock, asks it to show its settings and prints
//                     "handed-over" (status 0) or "not-answered" (status 3); prints
//                     "unavailable" (status 4) when the lock cannot be had
//   import            listens as an import run does, prints "listening"
//   send REQUEST      asks the running tray program to "show-settings" or to "end";
//                     status 0 when it took the request
// A listening helper prints each request that reaches it ("show-settings", "end") and
// ends with status 0 at "end".
#include "platform/ProgramInstance.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>

namespace {

using platform::ProgramInstance;

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int Listen(QCoreApplication& application, ProgramInstance& instance, ProgramInstance::Role role) {
    instance.OnShowSettings = [] { Say("show-settings"); };
    instance.OnEndRequested = [&application] {
        Say("end");
        application.quit();
    };
    if (!instance.ListenForRequests(role)) {
        std::fprintf(stderr, "cannot listen: %s\n", instance.Failure().c_str());
        return 5;
    }
    Say("listening");
    return application.exec();
}

int Start(QCoreApplication& application, std::chrono::milliseconds wait) {
    const auto instance = platform::CreateProgramInstance();
    switch (instance->TakeLock(wait)) {
    case ProgramInstance::Lock::Taken:
        Say("taken");
        return Listen(application, *instance, ProgramInstance::Role::TrayProgram);
    case ProgramInstance::Lock::HeldByAnother:
        if (!platform::AskRunningToShowSettings()) {
            Say("not-answered");
            return 3;
        }
        Say("handed-over");
        return 0;
    case ProgramInstance::Lock::Unavailable:
        std::fprintf(stderr, "unavailable: %s\n", instance->Failure().c_str());
        Say("unavailable");
        return 4;
    }
    return 6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString mode = arguments.value(1);
    if (mode == "start")
        return Start(application, std::chrono::milliseconds(arguments.value(2, "0").toInt()));
    if (mode == "import") {
        const auto instance = platform::CreateProgramInstance();
        return Listen(application, *instance, ProgramInstance::Role::ImportRun);
    }
    if (mode == "send" && arguments.value(2) == "show-settings")
        return platform::AskRunningToShowSettings() ? 0 : 1;
    if (mode == "send" && arguments.value(2) == "end")
        return platform::AskRunningToEnd() ? 0 : 1;
    std::fprintf(stderr, "usage: %s start [WAIT_MS] | import | send show-settings|end\n", argv[0]);
    return 2;
}
