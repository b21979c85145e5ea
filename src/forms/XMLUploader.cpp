#include "forms/XMLUploader.h"

#include "forms/CompanyRows.h"
#include "forms/FailureReport.h"
#include "forms/ImportExitStatus.h"
#include "forms/ProxySignInPrompt.h"
#include "platform/Desktop.h"
#include "platform/Timer.h"
#include "platform/WebAddress.h"
#include "service/ApiSession.h"
#include "service/Projectapi.h"
#include "ui_XMLUploader.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace {

constexpr int kCountdownStart = 3;
constexpr int kTickMs = 1000;
constexpr int kIdColumnWidth = 37;
constexpr int kNameColumnWidth = 454;
constexpr int kSmallestFontPixels = 6;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The largest font with which the label's text fits its box.
void FitFontToBox(QLabel* label) {
    const QRect box = label->contentsRect();
    // A label without room has nothing to fit to; the event filter fits it again when it is
    // resized.
    if (box.isEmpty())
        return;
    QFont font = label->font();
    // Tries sizes downwards from the box height: a box 20 pixels high tests 20 to 7. If none fits,
    // the loop stops at 6, which is used without measuring.
    int pixels = box.height();
    for (; pixels > kSmallestFontPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.height() <= box.height() && metrics.horizontalAdvance(label->text()) <= box.width())
            break;
    }
    font.setPixelSize(pixels);
    label->setFont(font);
}

} // namespace

TFormXMLUpload::TFormXMLUpload(platform::Desktop& desktop, Projectapi::ApiSession& session,
                               ProxySignInPrompt* signInPrompt, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TFormXMLUpload>()), desktop_(desktop),
      session_(session), signInPrompt_(signInPrompt) {
    ui->setupUi(this);
    ButtonOpenLink = ui->ButtonOpenLink;
    ButtonOpen = ui->ButtonOpen;
    ButtonOK = ui->ButtonOK;
    ButtonCancel = ui->ButtonCancel;
    LabelSelected = ui->LabelSelected;
    LabelLoading = ui->LabelLoading;
    LabelZielWaehlen = ui->LabelZielWaehlen;
    StringGrid1 = ui->StringGrid1;
    companies_ = new CompanyRows(this, palette());
    // Setting the model gives the grid a selection model, so the connection to selectionModel()
    // below has to come later.
    StringGrid1->setModel(companies_);
    // Rows of one height: the grid lays out a long list without measuring each row.
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TimerClose = new platform::Timer(this, kTickMs, false);
    TimerQuery = new platform::Timer(this, kTickMs, false);

    StringGrid1->setColumnWidth(0, kIdColumnWidth);
    StringGrid1->setColumnWidth(1, kNameColumnWidth);
    // Mouse events of an item view arrive at its viewport, so the filter is installed there and
    // not on the grid.
    StringGrid1->viewport()->installEventFilter(this);
    LabelSelected->installEventFilter(this);
    LabelLoading->installEventFilter(this);

    connect(ButtonOpenLink, &QPushButton::clicked, this, [this] { ButtonOpenLinkClick(); });
    connect(ButtonOpen, &QPushButton::clicked, this, [this] { ButtonOpenClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // The current index becomes invalid when the model is reset; there is no name to
                // show then.
                if (current.isValid())
                    StringGrid1SelectCell(current.column(), current.row());
            });
    TimerClose->OnStartTimer = [this] { TimerCloseStartTimer(); };
    TimerClose->OnTimer = [this] { TimerCloseTimer(); };
    TimerQuery->OnStartTimer = [this] { TimerQueryStartTimer(); };
    TimerQuery->OnTimer = [this] { TimerQueryTimer(); };

    // Centres the window by its middle point: on an area of 1920 x 1080 at the origin, a window of
    // 600 x 400 moves to 959 - 299 = 660 and 539 - 199 = 340.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TFormXMLUpload::~TFormXMLUpload() = default;

void TFormXMLUpload::FormCreate() {
    QueryCountdown = kCountdownStart;
}

std::string TFormXMLUpload::GetApiKey() const {
    return session_.ApiKey();
}

// The version is also kept because QueryProjects later replaces the whole title and appends it
// again.
void TFormXMLUpload::SetVersion(const std::string& version) {
    AppVersion = version;
    setWindowTitle(windowTitle() + " " + Q(version));
}

void TFormXMLUpload::SetXMLFilename(const std::string& path) {
    XMLFilename = path;
    // From now until an upload has ended, however the program ends counts as cancelled.
    desktop_.SetExitStatus(ImportExitStatus::kNotImported);
}

void TFormXMLUpload::QueryProjects() {
    Projectapi::Reply<Projectapi::ProjectsList> reply =
        RequestSigningIn(session_, signInPrompt_, [this] { return Projectapi::ApiGetCompanies(session_); });
    if (!ShowFailure(desktop_, reply.failure))
        return;
    LabelLoading->hide();
    // A sign-in that the user declined is no want of companies; the report said why.
    const bool signInDeclined = reply.failure && reply.failure->proxySignIn;
    if (reply.value.empty() && !signInDeclined) {
        desktop_.ShowMessage(tr("Es konnten keine zugeordneten Firmen gefunden werden.").toStdString());
    } else {
        companies_->Show(std::move(reply.value));
        MakeCurrent(companies_->rowCount() - 1);
        ButtonOK->setEnabled(true);
        ButtonOpen->setEnabled(true);
    }
    setWindowTitle(tr("VELTA Uploader") + " " + Q(AppVersion));
    if (ButtonOK->isEnabled()) {
        ButtonOK->setFocus();
        // The last row was made current, so the first one is current only when it is the
        // only company: that one confirms itself after the countdown.
        if (FirstCompanyIsCurrent())
            TimerQuery->SetEnabled(true);
    }
}

bool TFormXMLUpload::FirstCompanyIsCurrent() const {
    return CurrentRow() == 0;
}

// An invalid current index has the row -1, which callers must expect.
int TFormXMLUpload::CurrentRow() const {
    return StringGrid1->currentIndex().row();
}

// Rows are current through their name: the id column is a heading.
void TFormXMLUpload::MakeCurrent(int row) {
    StringGrid1->setCurrentIndex(companies_->index(row, CompanyRows::kName));
}

void TFormXMLUpload::TimerQueryStartTimer() {
    QueryCountdown = kCountdownStart;
}

void TFormXMLUpload::TimerQueryTimer() {
    // Counting from 3, four ticks show 3, 2, 1 and 0, and the fifth arrives with -1 and confirms.
    if (QueryCountdown < 0) {
        TimerQuery->SetEnabled(false);
        // The user may have moved to another row meanwhile; then the countdown just stops and
        // nothing is sent.
        if (FirstCompanyIsCurrent())
            ButtonOKClick();
        return;
    }
    ButtonOK->setText(tr("OK (%1)").arg(QueryCountdown));
    --QueryCountdown;
}

void TFormXMLUpload::ButtonOKClick() {
    // Stopped first, because message boxes and the sign-in prompt run an event loop in which
    // another tick could start a second upload.
    TimerQuery->SetEnabled(false);
    XMLSendFile(false);
}

void TFormXMLUpload::ButtonOpenClick() {
    TimerQuery->SetEnabled(false);
    XMLSendFile(true);
}

// Sends the file for the current company; `open` also shows the resulting project address in the
// browser after a success.
void TFormXMLUpload::XMLSendFile(bool open) {
    SetFittedText(LabelLoading, tr("Sende Daten "));
    LabelLoading->show();
    // Disabled before any dialog can appear, so a further click cannot start a second upload.
    ButtonOK->setEnabled(false);
    ButtonOpen->setEnabled(false);
    // The upload blocks the message loop; paint the label before it starts.
    LabelLoading->repaint();

    const int row = CurrentRow();
    // Without a current row the id stays empty. It is copied into a string of its own, which the
    // request refers to each time it runs.
    const std::string companyId =
        row >= 0 ? std::string(companies_->Companies().Id(static_cast<std::size_t>(row))) : std::string();
    Projectapi::Reply<Projectapi::UploadResult> reply = RequestSigningIn(
        session_, signInPrompt_, [&] { return Projectapi::ApiUploadFile(session_, companyId, XMLFilename); });
    // The answer is not used, unlike in QueryProjects: even after a program error the code below
    // must still set the exit status.
    ShowFailure(desktop_, reply.failure);
    if (reply.value.notice)
        desktop_.ShowMessage(*reply.value.notice);
    // Whether the reply carries a project address decides between success and failure; a notice
    // alone does not.
    ResultLink = std::move(reply.value.projectAddress);
    if (ResultLink) {
        // Set before the closing countdown, so that a user who closes the window early still ends
        // the program as imported.
        desktop_.SetExitStatus(ImportExitStatus::kImported);
        TimerClose->SetEnabled(true);
        if (open)
            platform::OpenWebAddress(desktop_, *ResultLink);
    } else {
        // The status must be in place before Terminate ends the program.
        desktop_.SetExitStatus(ImportExitStatus::kUploadFailed);
        desktop_.ShowMessage(tr("Datei konnte nicht übertragen oder verabeitet werden.").toStdString());
        desktop_.Terminate();
    }
}

// Swaps the upload buttons for the one that opens the result, and starts the count at 3.
void TFormXMLUpload::TimerCloseStartTimer() {
    ButtonOpenLink->show();
    ButtonOpen->hide();
    ButtonOK->hide();
    CloseCountdown = kCountdownStart;
}

void TFormXMLUpload::TimerCloseTimer() {
    // Three ticks show 3, 2 and 1, and the fourth ends the program. Unlike the confirmation
    // countdown, this one does not show 0.
    if (CloseCountdown <= 0) {
        desktop_.Terminate();
        return;
    }
    SetFittedText(LabelLoading, tr("Daten übertagen. Schließe in: %1").arg(CloseCountdown));
    --CloseCountdown;
}

void TFormXMLUpload::ButtonOpenLinkClick() {
    // Empty until an upload has succeeded.
    if (ResultLink)
        platform::OpenWebAddress(desktop_, *ResultLink);
}

void TFormXMLUpload::ButtonCancelClick() {
    // Ending the program must not leave a confirmation tick to send after all.
    TimerQuery->SetEnabled(false);
    desktop_.Terminate();
}

// The column does not matter: the label shows the name of the row whichever cell became current.
void TFormXMLUpload::StringGrid1SelectCell(int column, int row) {
    (void)column;
    SetFittedText(LabelSelected, companies_->index(row, CompanyRows::kName).data().toString());
}

void TFormXMLUpload::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing the window takes the same way out as the cancel button and leaves the exit status as
    // it was last set.
    ButtonCancelClick();
}

void TFormXMLUpload::keyPressEvent(QKeyEvent* event) {
    // Escape presses "Abbrechen", as a dialog's cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the button rather than its handler, so Escape has no effect while the
        // button is disabled.
        ButtonCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A resize only refits the label's font and is passed on. A press in the id column is consumed; a
// press elsewhere in the grid returns false, so the grid handles it as usual.
bool TFormXMLUpload::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == LabelSelected || watched == LabelLoading))
        FitFontToBox(static_cast<QLabel*>(watched));
    if (watched == StringGrid1->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return SelectRowOfIdCell(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QWidget::eventFilter(watched, event);
}

// The id column is a heading column that Qt would make current without selecting (its
// cells cannot be selected), so a click there selects the row through its name cell.
bool TFormXMLUpload::SelectRowOfIdCell(QPoint at) {
    // rowAt gives -1 below the last row, and such a click is left to the grid.
    const int row = StringGrid1->rowAt(at.y());
    if (StringGrid1->columnAt(at.x()) != 0 || row < 0)
        return false;
    // The grid never sees the consumed press, so it has to be given the focus here.
    StringGrid1->setFocus(Qt::MouseFocusReason);
    MakeCurrent(row);
    return true;
}

void TFormXMLUpload::SetFittedText(QLabel* label, const QString& text) {
    // The text is set first because the font is measured against the label's current text.
    label->setText(text);
    FitFontToBox(label);
}
