#include "shell/QtDesktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Closes whatever box is still open after a while, so that a box that Terminate failed to
// end fails the test instead of hanging it.
class BoxWatchdog {
public:
    BoxWatchdog() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                closedByWatchdog = true;
                box->close();
            }
        });
        timer_.start(5000);
    }
    bool closedByWatchdog = false;

private:
    QTimer timer_;
};

// "Beenden" can come while start-up shows a message box, before the application's loop
// runs, where Qt ignores a quit: the box must end all the same, and so must every box
// that the ending program would still show.
TEST(QtDesktop, TerminateEndsTheOpenMessageBoxesAndNoLaterOneIsShown) {
    QtDesktop desktop;
    BoxWatchdog watchdog;
    bool reportAnswered = true;
    QTimer::singleShot(0, [&] {
        // A second box over the first, as a tick's report during a start-up box would be.
        QTimer::singleShot(0, [&] { desktop.Terminate(); });
        reportAnswered = desktop.ReportError("Fehler");
    });
    desktop.ShowMessage("Bitte den API Key für den Zugriff konfigurieren");

    EXPECT_FALSE(watchdog.closedByWatchdog);
    EXPECT_FALSE(reportAnswered) << "an error report ended by Terminate counts as ending the program";
    EXPECT_TRUE(desktop.Terminated());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    desktop.ShowMessage("Datei konnte nicht übertragen oder verabeitet werden.");
    EXPECT_FALSE(watchdog.closedByWatchdog) << "no box once the program ends";
}

} // namespace
