#pragma once

#include "service/Failure.h"

#include <QDialog>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class ProxySignInDialog;
}

// Asks for the user name and password of a proxy that wants a sign-in the program cannot give
// by itself: it names the proxy (host:port), the sign-ins it offers and, when the last attempt
// was refused, why it asks again. Where the proxy offers Basic over http://, one line says that
// the password then goes to it readably. The user name given before stays, and the keyboard is
// in the password field then. "Speichern" keeps what is typed for later runs.
class ProxySignInDialog : public QDialog {
    Q_OBJECT

public:
    ProxySignInDialog(const Projectapi::ProxySignInProblem& problem, QWidget* parent = nullptr);
    ~ProxySignInDialog() override;

    QLabel* LabelProxy = nullptr;
    QLabel* LabelReason = nullptr;
    QLabel* LabelReadable = nullptr;
    QLineEdit* EditUser = nullptr;
    QLineEdit* EditPassword = nullptr;
    QCheckBox* CheckRemember = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    std::string User() const;
    // The password as typed; the field is emptied once it has been taken.
    std::string TakePassword();
    bool Remember() const;
    // Whether the dialog said that Basic sends the password readably to the proxy.
    bool SaysReadable() const;

private:
    std::unique_ptr<Ui::ProxySignInDialog> ui;
};
