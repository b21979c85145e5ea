#include "forms/uNotyList.h"

#include "forms/NotifyGridRows.h"
#include "platform/Desktop.h"
#include "platform/WebAddress.h"
#include "service/ApiSession.h"
#include "service/Projectapi.h"
#include "ui_uNotyList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>

namespace {

constexpr const char* kCaption = "Harbolt Nachrichten";
constexpr std::size_t kDateLength = 16;
constexpr std::size_t kShortestKeyForMarkRead = 5;
constexpr int kColumnWidths[] = {175, 648, 6, 5};
constexpr int kNachrichtMinimumWidth = 30;

void DeleteAll(std::string& text, const std::string& tag) {
    // Each search starts from the beginning again, so a tag that a deletion brings together
    // goes as well.
    for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag))
        text.erase(at, tag.size());
}

} // namespace

TFNotyList::TFNotyList(QWidget* owner, platform::Desktop& desktop, Projectapi::ApiSession& session,
                       std::function<void()> refresh)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TFNotyList>()), rows_(new NotifyGridRows(this)), desktop_(desktop),
      session_(session), refresh_(std::move(refresh)) {
    ui->setupUi(this);
    ui->NotifyGrid->setModel(rows_);
    resize(843, 351);
    setWindowIcon(QIcon(":/icons/taskvale-zaza.png"));
    SetUpGrid();

    connect(ui->BClose, &QPushButton::clicked, this, [this] { BCloseClick(); });
    connect(ui->BtnRead, &QPushButton::clicked, this, [this] { BtnReadClick(); });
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
    connect(header, &QHeaderView::sectionResized, this, [header](int column, int, int width) {
        if (column == kNachricht && width < kNachrichtMinimumWidth)
            header->resizeSection(column, kNachrichtMinimumWidth);
    });
    // The title row selects nothing, so that a double click on it opens the current row.
    header->setSectionsClickable(false);
    // A double click anywhere on the grid opens, on the title row and below the last row too.
    ui->NotifyGrid->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
}

bool TFNotyList::eventFilter(QObject* watched, QEvent* event) {
    const bool onGrid =
        watched == ui->NotifyGrid->viewport() || watched == ui->NotifyGrid->horizontalHeader()->viewport();
    if (onGrid && event->type() == QEvent::MouseButtonDblClick)
        NotifyGridDblClick();
    return QWidget::eventFilter(watched, event);
}

void TFNotyList::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TFNotyList::SetVersion(const std::string& version) {
    AppVersion = version;
    setWindowTitle(QString::fromStdString(std::string(kCaption) + " " + AppVersion));
}

void TFNotyList::ClearRows() {
    rows_->Clear();
}

void TFNotyList::AddRow(const std::string& id, const std::string& date, const std::string& text,
                        const std::string& link) {
    const std::string shown = StripBold(text);
    rows_->Append({std::string_view(date).substr(0, kDateLength), shown, link, id});
    // Open and mark read act on the current row; after a refill that is the first notification.
    if (!ui->NotifyGrid->currentIndex().isValid())
        ui->NotifyGrid->setCurrentIndex(rows_->index(rows_->rowCount() - 1, kDatum));
}

std::string TFNotyList::StripBold(const std::string& text) {
    std::string copy = text;
    DeleteAll(copy, "<b>");
    DeleteAll(copy, "</b>");
    return copy;
}

void TFNotyList::SetShowInTaskBarAlways() {
    if (showInTaskBarAlways_)
        return;
    showInTaskBarAlways_ = true;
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

std::optional<std::string> TFNotyList::CurrentRowCell(Column column) const {
    const QModelIndex current = ui->NotifyGrid->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return std::string(rows_->Text(current.row(), column));
}

void TFNotyList::NotifyGridDblClick() {
    if (const auto link = CurrentRowCell(kUrl))
        platform::OpenWebAddress(desktop_, *link);
}

void TFNotyList::BtnReadClick() {
    const std::string key = session_.ApiKey();
    if (key.size() < kShortestKeyForMarkRead)
        return;
    const auto id = CurrentRowCell(kId);
    if (!id)
        return;
    if (const auto report = Projectapi::ApiMarkRead(key, *id))
        desktop_.ShowMessage(*report);
}

void TFNotyList::BtnRefreshClick() {
    if (refresh_)
        refresh_();
}

void TFNotyList::BCloseClick() {
    hide();
}
