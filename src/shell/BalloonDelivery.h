#pragma once

#include "shell/TrayBalloon.h"

#include <QCoreApplication>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QSystemTrayIcon;
namespace platform {
class DesktopNotifications;
struct DesktopNotice;
} // namespace platform

// How the user answered a balloon: a click on it, or one of a notification's buttons.
enum class BalloonChoice { Click, Open, MarkRead };

// Brings the program's balloons to the user and says which one the user chose, and how. Where the
// program speaks to the desktop's notification server itself, the balloons go there, each in place
// of the one before, a notification's with the buttons "Öffnen" and "Als gelesen markieren";
// otherwise the tray icon shows them, and a click on one is a click on the last it showed.
class BalloonDelivery {
    Q_DECLARE_TR_FUNCTIONS(BalloonDelivery)

public:
    // `notifications` may be null: the tray icon shows every balloon.
    BalloonDelivery(QSystemTrayIcon& icon, platform::DesktopNotifications* notifications);
    ~BalloonDelivery();
    BalloonDelivery(const BalloonDelivery&) = delete;
    BalloonDelivery& operator=(const BalloonDelivery&) = delete;

    void Show(const Balloon& balloon);
    // Qt's word that a balloon of the tray icon was clicked.
    void TrayIconBalloonClicked();

    // The balloon the user chose. A click that Qt reports for a balloon the icon did not show
    // comes as a balloon of no particular subject.
    std::function<void(const Balloon& balloon, BalloonChoice choice)> OnChosen;

private:
    void ShowOnIcon(const Balloon& balloon);
    platform::DesktopNotice NoticeOf(const Balloon& balloon, std::uint64_t tag) const;
    void ActionChosen(std::uint64_t tag, const std::string& key);
    void NotShown(std::uint64_t tag);
    std::optional<Balloon> Sent(std::uint64_t tag) const;

    QSystemTrayIcon& icon_;
    platform::DesktopNotifications* notifications_;
    // The last balloon the tray icon showed, which is the one a click on its balloon means.
    std::optional<Balloon> onIcon_;
    // The latest balloons handed to the notification server, by tag.
    std::deque<std::pair<std::uint64_t, Balloon>> sent_;
    std::uint64_t nextTag_ = 1;
};
