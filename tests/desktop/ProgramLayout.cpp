/*
 * Builds the program's own window classes inside the test process, lays them out without putting
 * them on screen, and measures where cells and buttons ended up. Both Of functions keep the same
 * order: fill the grid, lay out, then measure, because a position read earlier would not be the
 * final one. The points are relative to the window, so a caller still has to add the window's
 * place on the display.
 */
#include "ProgramLayout.h"

#include "forms/CompanyRows.h"
#include "forms/XMLUploader.h"
#include "forms/uNotyList.h"
#include "service/ApiSession.h"
#include "support/Controls.h"
#include "support/RecordingDesktop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace desktop {

namespace {

template <typename Window> void LayOut(Window& window) {
    // Has to be set before show(), which then runs the layout without a window appearing;
    // processEvents() handles the layout requests that were only posted.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QApplication::processEvents();
}

QPoint Center(const QWidget* widget, const QWidget* window) {
    return widget->mapTo(window, widget->rect().center());
}

QPoint CellCenter(const QAbstractItemView* grid, int row, int column, const QWidget* window) {
    // visualRect() answers in the viewport's coordinates, so the mapping starts there; starting
    // from the grid would leave out its headers and frame.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    return grid->viewport()->mapTo(window, cell.center());
}

} // namespace

ListWindowLayout ListWindowLayout::Of(int rows) {
    RecordingDesktop recorder;
    // Nothing here sends a request.
    Projectapi::ApiSession session{"https://127.0.0.1:1"};
    TFNotyList list(nullptr, recorder, session, {});
    for (int row = 0; row < rows; ++row)
        list.AddRow(std::to_string(row), "2024-05-14 09:31:07", "Nachricht", "https://localhost/");
    LayOut(list);
    ListWindowLayout layout;
    layout.size = list.size();
    for (int row = 0; row < rows; ++row)
        layout.datumCells.push_back(
            CellCenter(Find<QAbstractItemView>(list, "NotifyGrid"), row, NotifyGridRows::kDatum, &list));
    layout.read = Center(Find<QPushButton>(list, "BtnRead"), &list);
    layout.refresh = Center(Find<QPushButton>(list, "BtnRefresh"), &list);
    return layout;
}

UploadDialogLayout UploadDialogLayout::Of(const std::vector<std::pair<std::string, std::string>>& companies) {
    RecordingDesktop recorder;
    // Nothing here sends a request.
    Projectapi::ApiSession session{"https://127.0.0.1:1"};
    TFormXMLUpload dialog(recorder, session);
    Projectapi::ProjectsList listed;
    for (const auto& [id, name] : companies)
        listed.Add(id, name);
    static_cast<CompanyRows*>(dialog.StringGrid1->model())->Show(std::move(listed));
    // As once the companies are listed: the bottom row's buttons take the label's room.
    dialog.LabelLoading->hide();
    LayOut(dialog);
    UploadDialogLayout layout;
    layout.size = dialog.size();
    // Counts companies, not listed, which was moved into the model above.
    for (int row = 0; row < static_cast<int>(companies.size()); ++row)
        layout.nameCells.push_back(CellCenter(dialog.StringGrid1, row, 1, &dialog));
    layout.ok = Center(dialog.ButtonOK, &dialog);
    layout.cancel = Center(dialog.ButtonCancel, &dialog);
    return layout;
}

} // namespace desktop
