/*
 * Serves a list of notifications to a grid as a read-only table of four columns. The list changes
 * through Show, Clear and Append, each of which announces the change to attached views, while data
 * passes display requests on to Cell, which formats one text at a time. Link and Id bypass that
 * formatting.
 */
#include "forms/NotifyGridRows.h"

#include "service/NotificationText.h"

namespace {

constexpr int kColumns = 4;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Keeps its own copy, so the caller's list may change or go away afterwards.
void NotifyGridRows::Show(const Projectapi::NotificationList& notifications) {
    beginResetModel();
    notifications_ = notifications;
    endResetModel();
}

void NotifyGridRows::Clear() {
    // An empty list needs no reset, which would cost the view its selection and scroll position
    // for nothing.
    if (notifications_.empty())
        return;
    beginResetModel();
    // The room goes too: the next poll may bring far fewer notifications.
    notifications_ = {};
    endResetModel();
}

void NotifyGridRows::Append(const Projectapi::NotificationList::Notification& notification) {
    // The new row's number is the count before adding: with three rows it is 3, both first and
    // last of the inserted range.
    const int at = rowCount();
    beginInsertRows({}, at, at);
    notifications_.Add(notification);
    endInsertRows();
}

// The row must exist: it is converted to an unsigned index without a check here, so -1 would
// become a huge number.
std::string_view NotifyGridRows::Link(int row) const {
    return notifications_[static_cast<std::size_t>(row)].link;
}

std::string_view NotifyGridRows::Id(int row) const {
    return notifications_[static_cast<std::size_t>(row)].id;
}

QString NotifyGridRows::Cell(int row, int column) const {
    const auto notification = notifications_[static_cast<std::size_t>(row)];
    switch (column) {
    case kDatum:
        return Text(Projectapi::ShownDate(notification.updatedAt));
    case kNachricht:
        return Text(Projectapi::StripBold(notification.displayText));
    case kUrl:
        return Text(notification.link);
    case kId:
        return Text(notification.id);
    default:
        return {};
    }
}

int NotifyGridRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(notifications_.size());
}

int NotifyGridRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant NotifyGridRows::data(const QModelIndex& index, int role) const {
    // Roles other than the display text get an empty value, which leaves fonts, colours and
    // alignment to the view.
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return Cell(index.row(), index.column());
}

QVariant NotifyGridRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case kDatum:
        return tr("Datum");
    case kNachricht:
        return tr("Nachricht");
    case kUrl:
        return tr("URL");
    case kId:
        return tr("ID");
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

Qt::ItemFlags NotifyGridRows::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
