#include "shell/QtDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QUrl>

void QtDesktop::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok);
    Run(box);
}

bool QtDesktop::ReportError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString::fromStdString(text));
    QPushButton* goOn = box.addButton(tr("Weiter"), QMessageBox::AcceptRole);
    box.addButton(tr("Programm beenden"), QMessageBox::DestructiveRole);
    box.setDefaultButton(goOn);
    Run(box);
    return box.clickedButton() == goOn;
}

void QtDesktop::Run(QMessageBox& box) {
    if (terminated_)
        return;
    openBoxes_.push_back(&box);
    box.exec();
    openBoxes_.pop_back();
}

void QtDesktop::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtDesktop::OpenUrl(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void QtDesktop::Terminate() {
    // Qt ignores a quit that comes before the application's loop runs, and start-up lets
    // messages through (and shows message boxes) before it: the open boxes end here, and
    // the application does not start its loop once the program was asked to end.
    terminated_ = true;
    for (QMessageBox* box : openBoxes_)
        box->reject();
    QMetaObject::invokeMethod(
        qApp, [this] { QCoreApplication::exit(exitStatus_); }, Qt::QueuedConnection);
}

void QtDesktop::SetExitStatus(int status) {
    exitStatus_ = status;
}

std::string QtDesktop::AskSaveFileName(const std::string& caption, const std::string& suggestedPath) {
    if (terminated_)
        return {};
    // Whether an existing file is replaced is asked when the new one is ready to take its name.
    const QString chosen = QFileDialog::getSaveFileName(
        QApplication::activeWindow(), QString::fromStdString(caption), QString::fromStdString(suggestedPath),
        QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    return QDir::toNativeSeparators(chosen).toStdString();
}

bool QtDesktop::Ask(const std::string& question) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), QString::fromStdString(question));
    QPushButton* yes = box.addButton(tr("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(tr("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    Run(box);
    return box.clickedButton() == yes;
}
