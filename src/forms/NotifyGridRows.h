#pragma once

#include "service/PackedTexts.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <string_view>

// The rows of the notification list: four text cells each under a title row. A poll can bring
// hundreds of thousands of notifications, so the cells' texts sit in one block as the service
// sent them, and a cell becomes text for the screen only when the grid draws it.
class NotifyGridRows : public QAbstractTableModel {
public:
    static constexpr int kColumns = 4;
    using Row = std::array<std::string_view, kColumns>;

    explicit NotifyGridRows(QObject* parent) : QAbstractTableModel(parent) {}

    void Clear();
    void Append(const Row& row);
    // A cell's text as the service sent it, and as the grid shows it.
    std::string_view Text(int row, int column) const;
    QString Cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Projectapi::PackedTexts cells_; // row after row
};
