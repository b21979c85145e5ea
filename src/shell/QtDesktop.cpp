#include "shell/QtDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QUrl>

void QtDesktop::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

bool QtDesktop::ReportError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString::fromStdString(text));
    QPushButton* goOn = box.addButton("Weiter", QMessageBox::AcceptRole);
    box.addButton("Programm beenden", QMessageBox::DestructiveRole);
    box.setDefaultButton(goOn);
    box.exec();
    return box.clickedButton() == goOn;
}

void QtDesktop::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtDesktop::OpenUrl(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void QtDesktop::Terminate() {
    // Queued, so that it also ends a message loop that has not started yet.
    QMetaObject::invokeMethod(
        qApp, [this] { QCoreApplication::exit(exitStatus_); }, Qt::QueuedConnection);
}

void QtDesktop::SetExitStatus(int status) {
    exitStatus_ = status;
}
