#include "forms/ProxySignInDialog.h"

#include "ui_ProxySignInDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

namespace {

// Joins the names with a comma and a space, so two schemes A and B read "A, B".
QString Schemes(const std::vector<Projectapi::ProxyScheme>& offered) {
    QStringList names;
    for (const Projectapi::ProxyScheme scheme : offered)
        names << QString::fromUtf8(Projectapi::SchemeName(scheme).data(),
                                   static_cast<qsizetype>(Projectapi::SchemeName(scheme).size()));
    return names.join(", ");
}

QString Reason(const Projectapi::ProxySignInProblem& problem) {
    switch (problem.trouble) {
    case Projectapi::ProxySignInTrouble::CredentialsWanted:
        return {};
    case Projectapi::ProxySignInTrouble::CredentialsRefused:
        return ProxySignInDialog::tr(
            "Der Proxy hat den Benutzernamen oder das Kennwort abgelehnt. Bitte erneut "
            "eingeben.");
    case Projectapi::ProxySignInTrouble::LogonRefused:
        return ProxySignInDialog::tr("Der Proxy hat die Anmeldung mit Ihrem Benutzerkonto abgelehnt.");
    }
    return {};
}

// Basic sends the user name and password in base64, which anyone on the plain-HTTP way to the
// proxy reads.
bool BasicInClear(const Projectapi::ProxySignInProblem& problem) {
    const auto& offered = problem.offered;
    return std::find(offered.begin(), offered.end(), Projectapi::ProxyScheme::Basic) != offered.end() &&
           problem.address.rfind("http://", 0) == 0;
}

} // namespace

ProxySignInDialog::ProxySignInDialog(const Projectapi::ProxySignInProblem& problem, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ProxySignInDialog>()) {
    ui->setupUi(this);
    LabelProxy = ui->LabelProxy;
    LabelReason = ui->LabelReason;
    LabelReadable = ui->LabelReadable;
    EditUser = ui->EditUser;
    EditPassword = ui->EditPassword;
    CheckRemember = ui->CheckRemember;
    ButtonOK = ui->ButtonOK;
    ButtonCancel = ui->ButtonCancel;

    const QString proxy = QString::fromStdString(problem.proxy);
    LabelProxy->setText(
        problem.offered.empty()
            ? tr("Der Proxy %1 verlangt eine Anmeldung.").arg(proxy)
            : tr("Der Proxy %1 verlangt eine Anmeldung (%2).").arg(proxy, Schemes(problem.offered)));
    const QString reason = Reason(problem);
    LabelReason->setText(reason);
    LabelReason->setVisible(!reason.isEmpty());
    EditPassword->setAccessibleName(tr("Kennwort"));
    EditUser->setAccessibleName(tr("Benutzername"));
    LabelReadable->setText(tr("Achtung: Mit Basic über http:// geht das Kennwort lesbar zum Proxy."));
    LabelReadable->setVisible(BasicInClear(problem));

    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (!EditUser->text().isEmpty())
            accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    EditUser->setText(QString::fromStdString(problem.user));
    if (problem.user.empty())
        EditUser->setFocus();
    else
        EditPassword->setFocus();
}

ProxySignInDialog::~ProxySignInDialog() = default;

std::string ProxySignInDialog::User() const {
    return EditUser->text().toStdString();
}

std::string ProxySignInDialog::TakePassword() {
    // Copied before the field is cleared; a second call would return an empty string.
    std::string password = EditPassword->text().toStdString();
    EditPassword->clear();
    return password;
}

bool ProxySignInDialog::Remember() const {
    return CheckRemember->isChecked();
}

bool ProxySignInDialog::SaysReadable() const {
    return !LabelReadable->isHidden();
}
