#include "shell/NotificationAreaIcon.h"

#include "platform/Timer.h"
#include "shell/TrayClick.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QStyleHints>
#include <chrono>

namespace {
constexpr int kClickTimerMs = 500;
// The program's name, in every language.
constexpr const char* kToolTip = "Taskvale-Zaza";
} // namespace

NotificationAreaIcon::NotificationAreaIcon(QObject* parent) : QObject(parent) {
    Clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    TimerSnglClick = new platform::Timer(this, kClickTimerMs, false);
    TimerSnglClick->OnTimer = [this] { TimerSnglClickTimer(); };
    TimerDoppelClick = new platform::Timer(this, kClickTimerMs, false);
    TimerDoppelClick->OnTimer = [this] { TimerDoppelClickTimer(); };
    BuildMenu();

    TrayIconHarbolt = new QSystemTrayIcon(QIcon(":/icons/taskvale-zaza.png"), this);
    TrayIconHarbolt->setToolTip(kToolTip);
    TrayIconHarbolt->setContextMenu(IconPopupMenu);
    connect(TrayIconHarbolt, &QSystemTrayIcon::activated, this, &NotificationAreaIcon::Activated);
    connect(TrayIconHarbolt, &QSystemTrayIcon::messageClicked, this, &NotificationAreaIcon::BalloonClicked);
    TrayIconHarbolt->show();
    Host = platform::TrayHostFor(QGuiApplication::platformName().toStdString());
}

NotificationAreaIcon::~NotificationAreaIcon() = default;

void NotificationAreaIcon::BuildMenu() {
    menu_ = std::make_unique<QMenu>();
    IconPopupMenu = menu_.get();
    IconPopupMenu->setObjectName("IconPopupMenu");
    MenuItem5 = IconPopupMenu->addAction(tr("Taskvale-Zaza öffnen"));
    MenuItem5->setObjectName("MenuItem5");
    MenuItemEinstellungen = IconPopupMenu->addAction(tr("Einstellungen"));
    MenuItemEinstellungen->setObjectName("MenuItemEinstellungen");
    // Where the helpdesk asks a user to look.
    MenuItemDiagnose = IconPopupMenu->addAction(tr("Diagnose speichern…"));
    MenuItemDiagnose->setObjectName("MenuItemDiagnose");
    MenuItem2 = IconPopupMenu->addMenu(tr("Befehle"));
    MenuItem2->setObjectName("MenuItem2");
    MenuItem3 = MenuItem2->addAction(tr("Jetzt Prüfen"));
    MenuItem3->setObjectName("MenuItem3");
    MenuItem1 = MenuItem2->addAction(tr("Nachrichten Anzeigen"));
    MenuItem1->setObjectName("MenuItem1");
    MenuItemBeenden = IconPopupMenu->addAction(tr("Beenden"));
    MenuItemBeenden->setObjectName("MenuItemBeenden");
    MenuItemBeenden->setToolTip(tr("Tray-Icon schließen"));
    MenuItemBeenden->setStatusTip(tr("Tray-Icon schließen"));

    connect(MenuItem5, &QAction::triggered, this, &NotificationAreaIcon::OpenWebsiteRequested);
    connect(MenuItemEinstellungen, &QAction::triggered, this, &NotificationAreaIcon::SettingsRequested);
    connect(MenuItemDiagnose, &QAction::triggered, this, &NotificationAreaIcon::DiagnosticsRequested);
    connect(MenuItem3, &QAction::triggered, this, &NotificationAreaIcon::CheckNowRequested);
    connect(MenuItem1, &QAction::triggered, this, &NotificationAreaIcon::ListRequested);
    connect(MenuItemBeenden, &QAction::triggered, this, &NotificationAreaIcon::QuitRequested);
}

void NotificationAreaIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    std::optional<qint64> sincePendingClick;
    if (TimerSnglClick->Enabled())
        sincePendingClick = Clock() - pendingClickAt_;
    const int doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    switch (TrayClickFor(reason, Host, sincePendingClick, doubleClickInterval)) {
    case TrayClick::Click:
        SingleClick();
        break;
    case TrayClick::DoubleClick:
        DoubleClick();
        break;
    case TrayClick::None:
        break;
    }
}

void NotificationAreaIcon::SingleClick() {
    if (TimerDoppelClick->Enabled())
        return;
    if (!TimerSnglClick->Enabled())
        pendingClickAt_ = Clock();
    TimerSnglClick->SetEnabled(true);
}

void NotificationAreaIcon::DoubleClick() {
    TimerSnglClick->SetEnabled(false);
    TimerDoppelClick->SetEnabled(true);
    emit DoubleClickActionDue();
}

void NotificationAreaIcon::TimerSnglClickTimer() {
    TimerSnglClick->SetEnabled(false);
    emit SingleClickActionDue();
}

void NotificationAreaIcon::TimerDoppelClickTimer() {
    TimerDoppelClick->SetEnabled(false);
}

void NotificationAreaIcon::ShowBalloon(const Balloon& balloon) {
    TrayIconHarbolt->showMessage(QString::fromStdString(balloon.title), QString::fromStdString(balloon.text),
                                 balloon.icon, balloon.timeoutMs);
}

void NotificationAreaIcon::ShowProblem(const QString& problem) {
    const QString tip = QString::fromUtf8(kToolTip);
    TrayIconHarbolt->setToolTip(problem.isEmpty() ? tip : tip + " \u2013 " + problem);
}

void NotificationAreaIcon::Hide() {
    TrayIconHarbolt->hide();
}
