#include "shell/Application.h"
#include "shell/StartUpController.h"
#include "shell/uTrayIcon.h"

int main(int argc, char* argv[]) {
    TaskvaleApplication application(argc, argv);
    StartUpController program(application.Services());
    program.FormCreate();
    return application.Run(program.FormTrayIcon());
}
