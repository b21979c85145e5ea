#include "shell/Application.h"
#include "shell/StartUpController.h"
#include "forms/uTrayIcon.h"

int main(int argc, char* argv[]) {
    TaskvaleApplication application(argc, argv);
    if (application.HandedOverToRunningCopy())
        return 0;
    StartUpController program(application.Services());
    application.ForwardRequestsTo(program);
    program.FormCreate();
    return application.Run(program.FormTrayIcon());
}
