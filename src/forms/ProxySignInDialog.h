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
// was refused, why it asks again. "Speichern" keeps what is typed for later runs.
class ProxySignInDialog : public QDialog {
    Q_OBJECT

public:
    ProxySignInDialog(const Projectapi::ProxySignInProblem& problem, QWidget* parent = nullptr);
    ~ProxySignInDialog() override;

    QLabel* LabelProxy = nullptr;
    QLabel* LabelReason = nullptr;
    QLineEdit* EditUser = nullptr;
    QLineEdit* EditPassword = nullptr;
    QCheckBox* CheckRemember = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    std::string User() const;
    // The password as typed; the field is emptied once it has been taken.
    std::string TakePassword();
    bool Remember() const;

private:
    std::unique_ptr<Ui::ProxySignInDialog> ui;
};
