#pragma once

#include "service/ProjectsList.h"

#include <QAbstractTableModel>
#include <QPalette>

// The rows of the upload dialog's company grid: the id in a heading column, the name in the
// column that is selected. The texts stay in the company list; a cell becomes text for the
// screen only when the grid draws it, so a long list costs little more than the answer.
class CompanyRows : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kId = 0, kName = 1 };

    CompanyRows(QObject* parent, QPalette heading)
        : QAbstractTableModel(parent), heading_(std::move(heading)) {}

    void Show(Projectapi::ProjectsList companies);
    const Projectapi::ProjectsList& Companies() const { return companies_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Projectapi::ProjectsList companies_;
    QPalette heading_;
};
