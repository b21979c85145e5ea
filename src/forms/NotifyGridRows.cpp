#include "forms/NotifyGridRows.h"

namespace {
const char* const kTitles[] = {"Datum", "Nachricht", "URL", "ID"};
}

void NotifyGridRows::Clear() {
    if (cells_.empty())
        return;
    beginResetModel();
    // The room goes too: the next poll may bring far fewer notifications.
    cells_ = {};
    endResetModel();
}

void NotifyGridRows::Append(const Row& row) {
    const int at = rowCount();
    beginInsertRows({}, at, at);
    for (const std::string_view cell : row)
        cells_.Add(cell);
    endInsertRows();
}

std::string_view NotifyGridRows::Text(int row, int column) const {
    return cells_[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column)];
}

QString NotifyGridRows::Cell(int row, int column) const {
    const std::string_view text = Text(row, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int NotifyGridRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cells_.size() / kColumns);
}

int NotifyGridRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::size(kTitles));
}

QVariant NotifyGridRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return Cell(index.row(), index.column());
}

QVariant NotifyGridRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(std::size(kTitles)))
        return QString(kTitles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags NotifyGridRows::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
