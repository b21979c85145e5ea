#pragma once

#include "platform/TrayHost.h"
#include "shell/BalloonDelivery.h"
#include "shell/TrayBalloon.h"
#include "shell/TrayIconImages.h"
#include "shell/TrayStatus.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
namespace platform {
class DesktopNotifications;
class Timer;
} // namespace platform

// The icon in the notification area with its menu, and the machine that tells a single click
// from a double click; its image and tooltip, which show the count of notifications and why
// none arrive; and the balloons, with what a click on one leads to. It carries out nothing
// itself: each command, click action and choice on a balloon comes out as a signal for the
// program to act on.
class NotificationAreaIcon : public QObject {
    Q_OBJECT

public:
    // Balloons go to the desktop's notification server where `notifications` speaks to one.
    explicit NotificationAreaIcon(platform::DesktopNotifications* notifications = nullptr,
                                  QObject* parent = nullptr);
    ~NotificationAreaIcon() override;

    QSystemTrayIcon* TrayIconHarbolt = nullptr; // the icon, with the tooltip "Taskvale-Zaza ..."
    QMenu* IconPopupMenu = nullptr;             // the icon's menu, also the settings page's
    QAction* MenuItem5 = nullptr;               // "Taskvale-Zaza öffnen"
    QAction* MenuItemEinstellungen = nullptr;   // "Einstellungen"
    QAction* MenuItemDiagnose = nullptr;        // "Diagnose speichern…"
    QMenu* MenuItem2 = nullptr;                 // "Befehle"
    QAction* MenuItem3 = nullptr;               // "Befehle" > "Jetzt Prüfen"
    QAction* MenuItem1 = nullptr;               // "Befehle" > "Nachrichten Anzeigen"
    QAction* MenuItemPause = nullptr;           // "Benachrichtigungen pausieren" / "... fortsetzen"
    QAction* MenuItemBeenden = nullptr;         // "Beenden"
    // One-shot, 500 ms: a click becomes the single-click action when no second click follows.
    platform::Timer* TimerSnglClick = nullptr;
    // One-shot, 500 ms: after a double click, the clicks that belong to it do nothing.
    platform::Timer* TimerDoppelClick = nullptr;

    // The notification area that shows the icon, found when the icon is made. On a D-Bus one,
    // two activations within the desktop's double-click interval make a double click.
    platform::TrayHost Host = platform::TrayHost::Classic;
    // Milliseconds on a steady clock, for pairing activations.
    std::function<qint64()> Clock;

    // What Qt reports of the icon.
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void SingleClick();
    void DoubleClick();
    void TimerSnglClickTimer();
    void TimerDoppelClickTimer();

    void ShowBalloon(const Balloon& balloon);
    // The user chose a balloon: a click on the summary shows the list, one on a notification
    // opens its link, one on a proxy's wish for a sign-in asks for it.
    void BalloonChosen(const Balloon& balloon, BalloonChoice choice);
    void Hide();

    // The image and the tooltip: how many notifications the last answer listed; why nothing
    // arrives when something keeps it (empty while all is well); a further line of the tooltip
    // (empty for none).
    void ShowCount(std::size_t listed);
    void ShowProblem(const QString& problem);
    void ShowExtraLine(const QString& line);
    // While the user has paused the balloons: the menu item resumes them, and the tooltip's
    // further line says until when. An empty text: not paused.
    void ShowPause(const QString& pausedUntil);
    const TrayStatus& Status() const { return status_; }
    const TrayIconImages& Images() const { return images_; }

signals:
    void OpenWebsiteRequested();
    void SettingsRequested();
    void DiagnosticsRequested();
    void CheckNowRequested();
    void ListRequested();
    void QuitRequested();
    void PauseToggleRequested();
    void SingleClickActionDue();
    void DoubleClickActionDue();
    // The user clicked a balloon that asks for a proxy's sign-in, or one whose subject is not
    // known: the poll knows whether its last balloon asked for one.
    void BalloonClicked();
    // A notification's balloon: its link to open; its id, to mark it read.
    void LinkRequested(const QString& link);
    void MarkReadRequested(const QString& notificationId);

private:
    void BuildMenu();
    void ShowStatus(TrayStatus status);

    std::unique_ptr<QMenu> menu_;
    qint64 pendingClickAt_ = 0;
    TrayStatus status_;
    TrayIconImages images_;
    qint64 iconKey_ = 0;
    std::unique_ptr<BalloonDelivery> delivery_;
};
