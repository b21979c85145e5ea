#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class NotifyGridRows;
namespace Ui {
class TFNotyList;
}
namespace platform {
class Desktop;
}
namespace Projectapi {
class ApiSession;
}

// The notification list: the notifications of the last poll that brought any, one row
// each, with buttons to open a notification's link, mark it read on the service, or poll
// again. Closing it only hides it.
class TFNotyList : public QWidget {
public:
    // `refresh` runs the program's poll, as a timer tick does. Marking read uses the session's
    // key as it is at that moment.
    TFNotyList(QWidget* owner, platform::Desktop& desktop, Projectapi::ApiSession& session,
               std::function<void()> refresh);
    ~TFNotyList() override;

    void SetVersion(const std::string& version);
    void ClearRows();
    void AddRow(const std::string& id, const std::string& date, const std::string& text,
                const std::string& link);
    static std::string StripBold(const std::string& text);

    // Gives the window a taskbar button of its own. A window owned by the main window has
    // none, so it leaves the Qt parent; the main window still frees it.
    void SetShowInTaskBarAlways();

    // Event handlers.
    void BCloseClick();
    void BtnReadClick();
    void BtnRefreshClick();
    void NotifyGridDblClick();

    enum Column { kDatum = 0, kNachricht = 1, kUrl = 2, kId = 3 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetUpGrid();
    // The cell of the current row, or nothing while the grid has no data row.
    std::optional<std::string> CurrentRowCell(Column column) const;

    std::unique_ptr<Ui::TFNotyList> ui;
    NotifyGridRows* rows_;
    platform::Desktop& desktop_;
    Projectapi::ApiSession& session_;
    std::function<void()> refresh_;
    std::string AppVersion;
    bool showInTaskBarAlways_ = false;
    bool placed_ = false;
};
