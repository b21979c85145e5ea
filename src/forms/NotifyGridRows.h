#pragma once

#include "service/NotificationList.h"

#include <QAbstractTableModel>
#include <QString>
#include <string_view>

// The rows of the notification list under a title row: the time stamp cut to the minute, the
// display text without its bold tags, the link and the id. A poll can bring hundreds of
// thousands of notifications, so they stay as the service sent them, and a cell becomes text for
// the screen only when the grid draws it.
class NotifyGridRows : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kDatum = 0, kNachricht = 1, kUrl = 2, kId = 3 };

    explicit NotifyGridRows(QObject* parent) : QAbstractTableModel(parent) {}

    void Show(const Projectapi::NotificationList& notifications);
    void Clear();
    void Append(const Projectapi::NotificationList::Notification& notification);

    // The link and the id of a row, as the service sent them.
    std::string_view Link(int row) const;
    std::string_view Id(int row) const;
    QString Cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Projectapi::NotificationList notifications_;
};
