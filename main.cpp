#include "forms/uTrayIcon.h"
#include "platform/ProcessPrivacy.h"
#include "shell/Application.h"
#include "shell/TrayProgram.h"

int main(int argc, char* argv[]) {
    // The key is in memory from the start: in the arguments of an executable named with it.
    platform::KeepOutOfCrashDumps();
    TaskvaleApplication application(argc, argv);
    if (const auto status = application.HandOverToRunningCopy())
        return *status;
    TrayProgram program(application.Services());
    application.ForwardRequestsTo(program);
    program.FormCreate();
    return application.Run(program.FormTrayIcon());
}
