#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

// The rows of the notification list: four text cells each under a title row. A poll can bring
// thousands of notifications, and a plain table of strings fills several times faster than
// one widget item per cell.
class NotifyGridRows : public QAbstractTableModel {
public:
    using Row = std::array<QString, 4>;

    explicit NotifyGridRows(QObject* parent) : QAbstractTableModel(parent) {}

    void Clear();
    void Append(Row row);
    const QString& Cell(int row, int column) const { return rows_[static_cast<std::size_t>(row)][column]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Row> rows_;
};
