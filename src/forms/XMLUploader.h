#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTableView;
class CompanyRows;
class ProxySignInPrompt;

namespace Ui {
class TFormXMLUpload;
}
namespace platform {
class Desktop;
class Timer;
} // namespace platform
namespace Projectapi {
class ApiSession;
}

// The upload dialog of an import run: lists the companies the user may import into,
// uploads the file to the chosen one (the only one confirms itself after a countdown),
// can open the imported project in the browser, and ends the program. Its close box cancels,
// as "Abbrechen" does, so that no import run goes on unseen.
class TFormXMLUpload : public QWidget {
    Q_OBJECT

public:
    // The requests use the session's key as it is when they are sent; a proxy that wants a
    // sign-in is answered through `signInPrompt` before the companies are queried.
    TFormXMLUpload(platform::Desktop& desktop, Projectapi::ApiSession& session,
                   ProxySignInPrompt* signInPrompt = nullptr, QWidget* parent = nullptr);
    ~TFormXMLUpload() override;

    QPushButton* ButtonOpenLink = nullptr;
    QPushButton* ButtonOpen = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QLabel* LabelSelected = nullptr;
    QLabel* LabelLoading = nullptr;
    QLabel* LabelZielWaehlen = nullptr;
    QTableView* StringGrid1 = nullptr;
    platform::Timer* TimerClose = nullptr;
    platform::Timer* TimerQuery = nullptr;

    // Entry methods; the import run calls each once, in this order.
    void SetVersion(const std::string& version);
    void SetXMLFilename(const std::string& path);
    void QueryProjects();

    std::string GetApiKey() const;

    // Event handlers.
    void FormCreate();
    void TimerQueryStartTimer();
    void TimerQueryTimer();
    void TimerCloseStartTimer();
    void TimerCloseTimer();
    void ButtonOKClick();
    void ButtonOpenClick();
    void ButtonOpenLinkClick();
    void ButtonCancelClick();
    void StringGrid1SelectCell(int column, int row);

    void XMLSendFile(bool open);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FirstCompanyIsCurrent() const;
    int CurrentRow() const;
    void MakeCurrent(int row);
    bool SelectRowOfIdCell(QPoint at);
    void SetFittedText(QLabel* label, const QString& text);

    std::string XMLFilename;
    int QueryCountdown = 3;
    int CloseCountdown = 3;
    std::string AppVersion;
    // The imported project's web address, once an upload has brought it.
    std::optional<std::string> ResultLink;

    std::unique_ptr<Ui::TFormXMLUpload> ui;
    CompanyRows* companies_ = nullptr;
    platform::Desktop& desktop_;
    Projectapi::ApiSession& session_;
    ProxySignInPrompt* signInPrompt_;
};
