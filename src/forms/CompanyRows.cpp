/*
 * Serves a list of companies to a grid as a read-only table of two columns. Show takes over a
 * whole new list and resets the model, after which the view asks for counts, texts, colours and
 * flags again. Texts are converted on each request, so no second copy of the list is kept.
 */
#include "forms/CompanyRows.h"

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void CompanyRows::Show(Projectapi::ProjectsList companies) {
    beginResetModel();
    companies_ = std::move(companies);
    endResetModel();
}

int CompanyRows::rowCount(const QModelIndex& parent) const {
    // A table has no children, so a valid parent has no rows; only the root reports the list's
    // size.
    return parent.isValid() ? 0 : static_cast<int>(companies_.size());
}

int CompanyRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant CompanyRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return Utf8(index.column() == kId ? companies_.Id(row) : companies_.Name(row));
    // The id column is drawn like the title row.
    case Qt::BackgroundRole:
        // An empty QVariant leaves the name column to the view's own colours.
        return index.column() == kId ? QVariant(heading_.button()) : QVariant();
    case Qt::ForegroundRole:
        return index.column() == kId ? QVariant(heading_.buttonText()) : QVariant();
    default:
        return {};
    }
}

QVariant CompanyRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == kId || section == kName))
        return section == kId ? tr("ID") : tr("Name");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CompanyRows::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A company is selected through its name; the id cell is a heading.
    return index.column() == kId ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
