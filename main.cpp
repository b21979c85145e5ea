#include "shell/Application.h"
#include "shell/uTrayIcon.h"

int main(int argc, char* argv[]) {
    TaskvaleApplication application(argc, argv);
    TFormTrayIcon FormTrayIcon(application.Services());
    // The main window is shown once as the loop starts; a start-up that found its key
    // undoes this show and stays in the tray.
    FormTrayIcon.show();
    return application.exec();
}
