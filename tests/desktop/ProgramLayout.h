#pragma once

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

namespace desktop {

// Where the program draws the controls that the tests press, relative to the window's
// top-left corner. Learnt from the program's own window classes, laid out on the same
// display with the same style and fonts, so that the tests click where a user would see
// the control without knowing the layout's numbers.
struct ListWindowLayout {
    QSize size;
    std::vector<QPoint> datumCells; // one per row, for the given number of rows
    QPoint read;                    // "Als gelesen makieren"
    QPoint refresh;                 // "Aktualisieren"

    static ListWindowLayout Of(int rows);
};

struct UploadDialogLayout {
    QSize size;
    std::vector<QPoint> nameCells; // one per company row
    QPoint ok;
    QPoint cancel;

    static UploadDialogLayout Of(const std::vector<std::pair<std::string, std::string>>& companies);
};

} // namespace desktop
