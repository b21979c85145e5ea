#include "shell/Application.h"
#include "shell/uTrayIcon.h"

int main(int argc, char* argv[]) {
    TaskvaleApplication application(argc, argv);
    TFormTrayIcon FormTrayIcon(application.Services());
    return application.Run(FormTrayIcon);
}
