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

// The notification list: the notifications of the last poll that brought any, one row
// each, with buttons to open a notification's link, mark it read on the service, or poll
// again. Closing it only hides it.
class TFNotyList : public QWidget {
public:
    // `refresh` runs the main window's poll, as a timer tick does.
    TFNotyList(QWidget* owner, platform::Desktop& desktop, std::function<void()> refresh);
    ~TFNotyList() override;

    void SetApiKey(const std::string& key);
    void SetVersion(const std::string& version);
    void ClearRows();
    void AddRow(const std::string& id, const std::string& date, const std::string& text,
                const std::string& link);
    static std::string StripBold(const std::string& text);

    int DataRowCount() const;
    std::string Cell(int row, int column) const;

    // Gives the window a taskbar button of its own. A window owned by the main window has
    // none, so it leaves the Qt parent; the main window still frees it.
    void SetShowInTaskBarAlways();
    bool ShowsInTaskBarAlways() const { return showInTaskBarAlways_; }

    // Event handlers.
    void BCloseClick();
    void BtnReadClick();
    void BtnRefreshClick();
    void NotifyGridDblClick();

    std::unique_ptr<Ui::TFNotyList> ui;

    enum Column { kDatum = 0, kNachricht = 1, kUrl = 2, kId = 3 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetUpGrid();
    // The cell of the current row, or nothing while the grid has no data row.
    std::optional<std::string> CurrentRowCell(Column column) const;

    NotifyGridRows* rows_;
    platform::Desktop& desktop_;
    std::function<void()> refresh_;
    std::string ApiKey;
    std::string AppVersion;
    bool showInTaskBarAlways_ = false;
    bool placed_ = false;
};
