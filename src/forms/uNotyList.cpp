#include "forms/uNotyList.h"

#include "forms/FailureReport.h"
#include "forms/ProxySignInPrompt.h"
#include "platform/Desktop.h"
#include "platform/WebAddress.h"
#include "service/ApiSession.h"
#include "service/Projectapi.h"
#include "ui_uNotyList.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <set>

namespace {

constexpr int kColumnWidths[] = {175, 648, 6, 5};
constexpr int kNachrichtMinimumWidth = 30;
// Up to this many requests end before a bar could tell anything.
constexpr std::size_t kFewRequests = 3;

} // namespace

TFNotyList::TFNotyList(QWidget* owner, platform::Desktop& desktop, Projectapi::ApiSession& session,
                       std::function<void()> refresh, ProxySignInPrompt* signInPrompt)
    : ReleasedWhenHidden(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TFNotyList>()), rows_(new NotifyGridRows(this)), desktop_(desktop),
      session_(session), refresh_(std::move(refresh)), signInPrompt_(signInPrompt),
      readRun_(desktop, session, signInPrompt) {
    ui->setupUi(this);
    ui->NotifyGrid->setModel(rows_);
    resize(843, 351);
    setWindowIcon(QIcon(":/icons/taskvale-zaza.png"));
    SetUpGrid();

    connect(ui->BClose, &QPushButton::clicked, this, [this] { BCloseClick(); });
    connect(ui->BtnRead, &QPushButton::clicked, this, [this] { BtnReadClick(); });
    connect(ui->BtnReadAll, &QPushButton::clicked, this, [this] { BtnReadAllClick(); });
    readRun_.OnProgress = [this](std::size_t marked, std::size_t total) { ReadProgressed(marked, total); };
    readRun_.OnFinished = [this](const MarkReadRun::Outcome& outcome) { ReadFinished(outcome); };
    connect(ui->BtnOpen, &QPushButton::clicked, this, [this] { NotifyGridDblClick(); });
    connect(ui->BtnRefresh, &QPushButton::clicked, this, [this] { BtnRefreshClick(); });
}

TFNotyList::~TFNotyList() = default;

void TFNotyList::SetUpGrid() {
    QHeaderView* header = ui->NotifyGrid->horizontalHeader();
    // The URL and ID columns are kept all but hidden, narrower than any style's minimum.
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter | Qt::Alignment(Qt::TextWordWrap));
    for (int column = 0; column < 4; ++column)
        header->resizeSection(column, kColumnWidths[column]);
    // The resize inside the handler emits the signal again. Dragging the column to 12 sets it to
    // 30, and the second call sees 30, which is not below the minimum, so it ends there.
    connect(header, &QHeaderView::sectionResized, this, [header](int column, int, int width) {
        if (column == NotifyGridRows::kNachricht && width < kNachrichtMinimumWidth)
            header->resizeSection(column, kNachrichtMinimumWidth);
    });
    // The title row selects nothing, so that a double click on it opens the current row.
    header->setSectionsClickable(false);
    // A double click anywhere on the grid opens, on the title row and below the last row too.
    ui->NotifyGrid->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
}

bool TFNotyList::eventFilter(QObject* watched, QEvent* event) {
    // Mouse events of a scroll area reach its viewport, not the view itself, so the comparison is
    // with the two viewports. The event is passed on afterwards and the grid still handles the
    // double click.
    const bool onGrid =
        watched == ui->NotifyGrid->viewport() || watched == ui->NotifyGrid->horizontalHeader()->viewport();
    if (onGrid && event->type() == QEvent::MouseButtonDblClick)
        NotifyGridDblClick();
    return QWidget::eventFilter(watched, event);
}

void TFNotyList::showEvent(QShowEvent* event) {
    // Centring happens on the first show only; later shows keep the place the user moved the
    // window to.
    if (!placed_) {
        placed_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TFNotyList::SetVersion(const std::string& version) {
    AppVersion = version;
    setWindowTitle(tr("Harbolt Nachrichten") + " " + QString::fromStdString(AppVersion));
}

void TFNotyList::ShowNotifications(const Projectapi::NotificationList& notifications) {
    rows_->Show(notifications);
    MakeFirstRowCurrent();
}

void TFNotyList::ClearRows() {
    rows_->Clear();
}

void TFNotyList::AddRow(const std::string& id, const std::string& date, const std::string& text,
                        const std::string& link) {
    rows_->Append({id, date, text, link});
    MakeFirstRowCurrent();
}

// Open and mark read act on the current row; after a refill that is the first notification.
void TFNotyList::MakeFirstRowCurrent() {
    // A row that is already current stays so. With AddRow called three times on an empty grid, the
    // first row becomes current and the next two calls change nothing.
    if (!ui->NotifyGrid->currentIndex().isValid() && rows_->rowCount() > 0)
        ui->NotifyGrid->setCurrentIndex(rows_->index(0, NotifyGridRows::kDatum));
}

void TFNotyList::SetShowInTaskBarAlways() {
    if (showInTaskBarAlways_)
        return;
    showInTaskBarAlways_ = true;
    // Changing the parent hides the window and can move it, so visibility and position are read
    // first and restored afterwards. The flags are passed along because setParent without them
    // would reset the window's type and frame.
    const bool wasVisible = isVisible();
    const QPoint at = pos();
    setParent(nullptr, windowFlags());
    move(at);
    if (wasVisible) {
        show();
        raise();
        activateWindow();
    }
}

std::optional<int> TFNotyList::CurrentRow() const {
    const QModelIndex current = ui->NotifyGrid->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return current.row();
}

void TFNotyList::NotifyGridDblClick() {
    if (const auto row = CurrentRow())
        platform::OpenWebAddress(desktop_, std::string(rows_->Link(*row)));
}

Projectapi::PackedTexts TFNotyList::SelectedIds() const {
    std::set<int> rows;
    for (const QItemSelectionRange& range : ui->NotifyGrid->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    if (rows.empty())
        if (const auto row = CurrentRow())
            rows.insert(*row);
    Projectapi::PackedTexts ids;
    for (const int row : rows)
        ids.Add(rows_->Id(row));
    return ids;
}

// One notification keeps to what the list's button always did: its row stays until the next poll.
void TFNotyList::BtnReadClick() {
    const Projectapi::PackedTexts ids = SelectedIds();
    MarkRead(ids, ids.size() > 1);
}

void TFNotyList::BtnReadAllClick() {
    Projectapi::PackedTexts ids;
    for (int row = 0; row < rows_->rowCount(); ++row)
        ids.Add(rows_->Id(row));
    MarkRead(std::move(ids), true);
}

void TFNotyList::MarkReadFromNotification(const std::string& id) {
    if (readRun_.Running()) {
        readRun_.Add(id);
        pollAfterReading_ = true;
        return;
    }
    Projectapi::PackedTexts ids;
    ids.Add(id);
    MarkRead(std::move(ids), true);
}

// While a run is under way, the buttons that start one do nothing; its bar shows it.
void TFNotyList::MarkRead(Projectapi::PackedTexts ids, bool pollAtEnd) {
    if (readRun_.Running() || ids.empty() || !session_.KeyUsableFor(Projectapi::ApiSession::KeyUse::MarkRead))
        return;
    pollAfterReading_ = pollAtEnd;
    ui->ReadProgress->setRange(0, static_cast<int>(ids.size()));
    ui->ReadProgress->setValue(0);
    readRun_.Start(std::move(ids));
}

void TFNotyList::ReadProgressed(std::size_t marked, std::size_t total) {
    ui->ReadProgress->setMaximum(static_cast<int>(total));
    ui->ReadProgress->setValue(static_cast<int>(marked));
    if (marked < total && total > kFewRequests)
        ui->ReadProgress->setVisible(true);
}

void TFNotyList::ReadFinished(const MarkReadRun::Outcome& outcome) {
    ui->ReadProgress->setVisible(false);
    if (!outcome.goOn)
        return;
    if (outcome.end == MarkReadRun::End::Failed)
        for (int row = 0; row < rows_->rowCount(); ++row)
            if (rows_->Id(row) == outcome.stoppedAt) {
                ui->NotifyGrid->setCurrentIndex(rows_->index(row, NotifyGridRows::kDatum));
                break;
            }
    if (outcome.end == MarkReadRun::End::TimeUp)
        desktop_.ShowMessage(
            tr("Das Markieren als gelesen wurde nach %1 Minuten beendet: %2 von %3 "
               "Nachrichten sind als gelesen markiert.")
                .arg(std::chrono::duration_cast<std::chrono::minutes>(readRun_.bound).count())
                .arg(outcome.marked)
                .arg(outcome.total)
                .toStdString());
    if (pollAfterReading_ && refresh_)
        refresh_();
}

void TFNotyList::BtnRefreshClick() {
    // Calling an empty std::function would throw, so without a callback the button does nothing.
    if (refresh_)
        refresh_();
}

void TFNotyList::BCloseClick() {
    readRun_.Stop();
    hide();
}

void TFNotyList::closeEvent(QCloseEvent* event) {
    readRun_.Stop();
    ReleasedWhenHidden::closeEvent(event);
}
