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
} // namespace

NotificationAreaIcon::NotificationAreaIcon(platform::DesktopNotifications* notifications, QObject* parent)
    : QObject(parent) {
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

    const QIcon& icon = images_.For(status_);
    iconKey_ = icon.cacheKey();
    TrayIconHarbolt = new QSystemTrayIcon(icon, this);
    TrayIconHarbolt->setToolTip(ToolTipFor(status_));
    TrayIconHarbolt->setContextMenu(IconPopupMenu);
    delivery_ = std::make_unique<BalloonDelivery>(*TrayIconHarbolt, notifications);
    delivery_->OnChosen = [this](const Balloon& balloon, BalloonChoice choice) {
        BalloonChosen(balloon, choice);
    };
    connect(TrayIconHarbolt, &QSystemTrayIcon::activated, this, &NotificationAreaIcon::Activated);
    connect(TrayIconHarbolt, &QSystemTrayIcon::messageClicked, this,
            [this] { delivery_->TrayIconBalloonClicked(); });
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
    MenuItemPause = IconPopupMenu->addAction(tr("Benachrichtigungen pausieren"));
    MenuItemPause->setObjectName("MenuItemPause");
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
    connect(MenuItemPause, &QAction::triggered, this, &NotificationAreaIcon::PauseToggleRequested);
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
    delivery_->Show(balloon);
}

void NotificationAreaIcon::BalloonChosen(const Balloon& balloon, BalloonChoice choice) {
    switch (balloon.subject) {
    case BalloonSubject::Summary:
        emit ListRequested();
        break;
    case BalloonSubject::Message:
        if (choice == BalloonChoice::MarkRead)
            emit MarkReadRequested(QString::fromStdString(balloon.notificationId));
        else
            emit LinkRequested(QString::fromStdString(balloon.link));
        break;
    case BalloonSubject::SignIn:
    case BalloonSubject::Other:
        emit BalloonClicked();
        break;
    }
}

void NotificationAreaIcon::ShowCount(std::size_t listed) {
    TrayStatus status = status_;
    status.count = listed;
    ShowStatus(std::move(status));
}

void NotificationAreaIcon::ShowProblem(const QString& problem) {
    TrayStatus status = status_;
    status.problem = problem;
    ShowStatus(std::move(status));
}

void NotificationAreaIcon::ShowPause(const QString& pausedUntil) {
    MenuItemPause->setText(pausedUntil.isEmpty() ? tr("Benachrichtigungen pausieren")
                                                 : tr("Benachrichtigungen fortsetzen"));
    ShowExtraLine(pausedUntil);
}

void NotificationAreaIcon::ShowExtraLine(const QString& line) {
    TrayStatus status = status_;
    status.extraLine = line;
    ShowStatus(std::move(status));
}

// Most polls change nothing that the icon shows, and then it is left alone.
void NotificationAreaIcon::ShowStatus(TrayStatus status) {
    if (status == status_)
        return;
    const QString oldTip = ToolTipFor(status_);
    status_ = std::move(status);
    const QIcon& icon = images_.For(status_);
    if (icon.cacheKey() != iconKey_) {
        iconKey_ = icon.cacheKey();
        TrayIconHarbolt->setIcon(icon);
    }
    const QString tip = ToolTipFor(status_);
    if (tip != oldTip)
        TrayIconHarbolt->setToolTip(tip);
}

void NotificationAreaIcon::Hide() {
    TrayIconHarbolt->hide();
}
