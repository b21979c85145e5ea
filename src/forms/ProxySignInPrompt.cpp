#include "forms/ProxySignInPrompt.h"

#include "forms/ProxySignInDialog.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <stdexcept>

ProxySignInPrompt::ProxySignInPrompt(Projectapi::ApiSession& session, platform::Desktop& desktop,
                                     QWidget* parent)
    : session_(session), desktop_(desktop), parent_(parent) {}

bool ProxySignInPrompt::Ask(const Projectapi::ProxySignInProblem& problem) {
    ProxySignInDialog dialog(problem, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Basic may carry them only to this proxy, and only since the dialog said it sends them
    // readably.
    Projectapi::ProxyCredentials credentials(dialog.User(), dialog.TakePassword(),
                                             dialog.SaysReadable() ? problem.address : std::string());
    try {
        session_.SetProxyCredentials(problem.proxy, std::move(credentials), dialog.Remember());
    } catch (const std::runtime_error& error) {
        desktop_.ShowMessage(QCoreApplication::translate("ProxySignInPrompt",
                                                         "Die Anmeldung konnte nicht gespeichert werden: %1")
                                 .arg(QString::fromStdString(error.what()))
                                 .toStdString());
    }
    return true;
}
