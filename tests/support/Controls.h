#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

// A window's control found by its object name, the way a test reaches what a user sees. A
// missing control fails the test with its name.
template <class Control> Control* Find(const QObject& window, const char* name) {
    if (auto* control = window.findChild<Control*>(QString::fromLatin1(name)))
        return control;
    throw std::logic_error(std::string("no control named ") + name);
}

#include <QAbstractItemView>
#include <QLabel>
#include <QProgressBar>

// A grid's data rows and the text of one of its cells, as the user reads them.
inline int DataRows(const QAbstractItemView& grid) {
    return grid.model()->rowCount();
}
inline std::string CellText(const QAbstractItemView& grid, int row, int column) {
    return grid.model()->index(row, column).data().toString().toStdString();
}

// The loading window's line of text and its bar's position.
inline std::string LoadingText(const QObject& loadForm) {
    return Find<QLabel>(loadForm, "LabelZaza")->text().toStdString();
}
inline int LoadingPosition(const QObject& loadForm) {
    return Find<QProgressBar>(loadForm, "ProgressBar1")->value();
}
