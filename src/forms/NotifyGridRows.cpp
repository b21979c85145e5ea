#include "forms/NotifyGridRows.h"

namespace {
const char* const kTitles[] = {"Datum", "Nachricht", "URL", "ID"};
}

void NotifyGridRows::Clear() {
    if (ends_.empty())
        return;
    beginResetModel();
    // The room goes too: the next poll may bring far fewer notifications.
    std::string().swap(text_);
    std::vector<std::uint32_t>().swap(ends_);
    endResetModel();
}

void NotifyGridRows::Append(const Row& row) {
    const int at = rowCount();
    beginInsertRows({}, at, at);
    for (const std::string_view cell : row) {
        text_ += cell;
        // An answer is at most a few dozen MiB, far below what the offsets can count.
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    endInsertRows();
}

std::string_view NotifyGridRows::Text(int row, int column) const {
    const std::size_t at = static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
    const std::size_t from = at == 0 ? 0 : ends_[at - 1];
    return std::string_view(text_).substr(from, ends_[at] - from);
}

QString NotifyGridRows::Cell(int row, int column) const {
    const std::string_view text = Text(row, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int NotifyGridRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ends_.size() / kColumns);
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
