#pragma once

#include "shell/AnnouncedIds.h"
#include "shell/TrayBalloon.h"

#include <QDateTime>
#include <QObject>
#include <deque>
#include <functional>
#include <string>

namespace Projectapi {
class NotificationList;
}
namespace platform {
class QuietTime;
class Timer;
} // namespace platform

// What the balloons say of the notifications a poll read: the summary "Neue Nachrichten: N",
// then, with one balloon per message, each message 3 s after the one before, paced by a timer
// so that the program answers throughout. With "Nur neue Nachrichten melden" they count only
// what no balloon announced before for the key. While the desktop asks for quiet (a
// presentation, "Do not disturb") or the user paused them, nothing is shown; once that ends, one
// summary says what arrived meanwhile.
class Announcements : public QObject {
    Q_OBJECT

public:
    using Show = std::function<void(const std::string& text, BalloonSubject subject, std::string link,
                                    std::string notificationId)>;

    static constexpr int kMessageSpacingMs = 3000;
    // How often the end of the desktop's quiet is looked for where the desktop does not say it.
    static constexpr int kQuietCheckMs = 30000;
    static constexpr qint64 kPauseSeconds = 3600;

    explicit Announcements(Show show, QObject* parent = nullptr);

    // "Nur neue Nachrichten melden".
    bool OnlyNew = false;
    // Between the balloons of one poll.
    platform::Timer* MessageTimer = nullptr;
    // While something is held back: whether the quiet has ended.
    platform::Timer* QuietCheckTimer = nullptr;
    // The end of the user's pause.
    platform::Timer* PauseTimer = nullptr;
    // The local time, for the pause.
    std::function<QDateTime()> Now;

    // Where the announced ids are kept across restarts; without, for this run only.
    void UseAnnouncedIds(AnnouncedIds* announced) { announced_ = announced ? announced : &inMemory_; }
    // The desktop's word on the user's attention; without, the user may always be interrupted.
    void UseQuietTime(platform::QuietTime* quiet);
    // Called when a store write failed, with the reason.
    std::function<void(const std::string&)> OnSaveFailed;

    // What a poll read from the service with `key`. A running sequence of balloons ends first.
    void Announce(const std::string& key, const Projectapi::NotificationList& notifications,
                  bool everyMessage);
    // Whether the last poll may open the list window by itself: it announced something, and
    // nothing holds announcements back.
    bool MayOpenList() const { return mayOpenList_; }
    // Whether a balloon of the program's own may come now.
    bool UserMayBeInterrupted();

    // "Benachrichtigungen pausieren" for an hour, and "Benachrichtigungen fortsetzen".
    void Pause();
    void EndPause();
    bool Paused() const { return pausedUntil_.isValid(); }
    QDateTime PausedUntil() const { return pausedUntil_; }
    // The system woke: the pause may have ended while it slept.
    void Resumed();
    // The program ends: nothing more is shown.
    void Stop();

signals:
    void PauseChanged();

private:
    struct Message {
        std::string text;
        std::string link;
        std::string id;
        AnnouncedIds::Digest digest;
    };

    bool Quiet();
    void ShowNextMessage();
    void HoldBack(const AnnouncedIds::Digests& digests);
    void QuietMayHaveEnded();
    void PauseTimerTick();
    void ArmPauseTimer();
    void Save();

    Show show_;
    AnnouncedIds inMemory_;
    AnnouncedIds* announced_ = &inMemory_;
    platform::QuietTime* quiet_ = nullptr;
    std::deque<Message> queue_;
    // What the balloons held back would have announced, of what the service still lists.
    std::string heldBackKey_;
    AnnouncedIds::Digests heldBack_;
    bool mayOpenList_ = false;
    bool stopped_ = false;
    QDateTime pausedUntil_;
};
