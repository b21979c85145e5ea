#pragma once

#include "forms/ReleasedWhenHidden.h"

#include "forms/MarkReadRun.h"
#include "forms/NotifyGridRows.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ProxySignInPrompt;
namespace Ui {
class TFNotyList;
}
namespace platform {
class Desktop;
}
namespace Projectapi {
class ApiSession;
class NotificationList;
} // namespace Projectapi

// The notification list: the notifications of the last poll that brought any, one row
// each, with buttons to open a notification's link, mark the selected ones or all of them read
// on the service, or poll again. Closing it only hides it; the rows stay.
class TFNotyList : public ReleasedWhenHidden<QWidget> {
    Q_OBJECT

public:
    // `refresh` runs the program's poll, as a timer tick does. Marking read uses the session's
    // key as it is at that moment.
    TFNotyList(QWidget* owner, platform::Desktop& desktop, Projectapi::ApiSession& session,
               std::function<void()> refresh, ProxySignInPrompt* signInPrompt = nullptr);
    ~TFNotyList() override;

    void SetVersion(const std::string& version);
    // The notifications of a poll in place of the rows; an empty list empties the window.
    void ShowNotifications(const Projectapi::NotificationList& notifications);
    void ClearRows();
    void AddRow(const std::string& id, const std::string& date, const std::string& text,
                const std::string& link);

    // Gives the window a taskbar button of its own. A window owned by the main window has
    // none, so it leaves the Qt parent; the main window still frees it.
    void SetShowInTaskBarAlways();

    // "Als gelesen markieren" on a notification's balloon: marked as by the list's button, and
    // the list polls again.
    void MarkReadFromNotification(const std::string& id);
    MarkReadRun& ReadRun() { return readRun_; }

    // Event handlers.
    void BCloseClick();
    void BtnReadClick();
    void BtnReadAllClick();
    void BtnRefreshClick();
    void NotifyGridDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpGrid();
    // The current row, or nothing while the grid has no data row.
    std::optional<int> CurrentRow() const;
    void MakeFirstRowCurrent();
    // The ids of the selected rows, or of the current row when none is selected.
    Projectapi::PackedTexts SelectedIds() const;
    void MarkRead(Projectapi::PackedTexts ids, bool pollAtEnd);
    void ReadProgressed(std::size_t marked, std::size_t total);
    void ReadFinished(const MarkReadRun::Outcome& outcome);

    std::unique_ptr<Ui::TFNotyList> ui;
    NotifyGridRows* rows_;
    platform::Desktop& desktop_;
    Projectapi::ApiSession& session_;
    std::function<void()> refresh_;
    ProxySignInPrompt* signInPrompt_;
    std::string AppVersion;
    bool showInTaskBarAlways_ = false;
    bool placed_ = false;
    MarkReadRun readRun_;
    bool pollAfterReading_ = false;
};
