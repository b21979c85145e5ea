#pragma once

#include "platform/TrayHost.h"
#include "shell/TrayBalloon.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
namespace platform {
class Timer;
}

// The icon in the notification area with its menu, and the machine that tells a single click
// from a double click. It carries out nothing itself: each command and each click action
// comes out as a signal for the program to act on.
class NotificationAreaIcon : public QObject {
    Q_OBJECT

public:
    explicit NotificationAreaIcon(QObject* parent = nullptr);
    ~NotificationAreaIcon() override;

    QSystemTrayIcon* TrayIconHarbolt = nullptr; // the icon, with the tooltip "Taskvale-Zaza"
    QMenu* IconPopupMenu = nullptr;             // the icon's menu, also the settings page's
    QAction* MenuItem5 = nullptr;               // "Taskvale-Zaza öffnen"
    QAction* MenuItemEinstellungen = nullptr;   // "Einstellungen"
    QAction* MenuItemDiagnose = nullptr;        // "Diagnose speichern…"
    QMenu* MenuItem2 = nullptr;                 // "Befehle"
    QAction* MenuItem3 = nullptr;               // "Befehle" > "Jetzt Prüfen"
    QAction* MenuItem1 = nullptr;               // "Befehle" > "Nachrichten Anzeigen"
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
    void Hide();
    // The tooltip: "Taskvale-Zaza", and why nothing arrives when something keeps it.
    void ShowProblem(const QString& problem);

signals:
    void OpenWebsiteRequested();
    void SettingsRequested();
    void DiagnosticsRequested();
    void CheckNowRequested();
    void ListRequested();
    void QuitRequested();
    void SingleClickActionDue();
    void DoubleClickActionDue();
    // The user clicked the last balloon.
    void BalloonClicked();

private:
    void BuildMenu();

    std::unique_ptr<QMenu> menu_;
    qint64 pendingClickAt_ = 0;
};
