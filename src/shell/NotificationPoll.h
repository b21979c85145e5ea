#pragma once

#include "service/Failure.h"
#include "shell/TrayBalloon.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

class Announcements;
class ProxySignInPrompt;

namespace Projectapi {
class ApiSession;
class NotificationList;
} // namespace Projectapi
namespace platform {
class Desktop;
class Timer;
} // namespace platform

// What started a poll: the timer, or the user ("Jetzt Prüfen", "Aktualisieren", a click on the
// balloon that asks for a proxy's sign-in). Only the user's polls open a window of their own.
enum class PollTrigger { Timer, User };

// The poll: asks the service for the user's notifications at the configured interval and has
// them announced in balloons (Announcements). It hands what it read to whoever shows it, and
// tells the program what happened, through its signals; it opens no window itself.
class NotificationPoll : public QObject {
    Q_OBJECT

public:
    NotificationPoll(Projectapi::ApiSession& session, platform::Desktop& desktop,
                     std::function<void(const Balloon&)> showBalloon, QObject* parent = nullptr);

    // Timer1: the polling timer; 10000 ms as laid out, 30000 ms after a start-up that found a
    // stored interval, and the configured minutes after every tick.
    platform::Timer* Timer1 = nullptr;

    // The polling interval and the per-message balloons; a save changes them.
    std::int32_t IntervalMinutes = 0;
    bool ShowEveryMessage = false;
    // A saved interval: Timer1 counts it from now on.
    void SetIntervalMinutes(std::int32_t minutes);
    // The configured interval in milliseconds; 0 when automatic polling is off.
    int IntervalMilliseconds() const;

    // The tray icon's balloon, as laid out; a poll changes only the text.
    std::string BalloonTitle = "Taskvale-Zaza";
    std::string BalloonHint = "Taskvale-Zaza";
    QSystemTrayIcon::MessageIcon BalloonFlags = QSystemTrayIcon::Information;
    int BalloonTimeout = 3000;

    // Ticks do nothing until start-up has made the window that shows the notifications.
    void SetListReady();

    // Event handler of Timer1, also run by "Jetzt Prüfen" and "Aktualisieren" (the user's).
    void Timer1Timer(PollTrigger trigger = PollTrigger::Timer);
    // One poll with the session's key; false when a failure ended the tick.
    bool GetNotifications(PollTrigger trigger = PollTrigger::Timer);
    // A poll between the ticks (after a wake, a returning network, no connection), unless
    // automatic polling is off or there is no usable key; it leaves Timer1 alone.
    void CatchUp();
    // What the balloons announce, and when.
    Announcements& Announcer() { return *announcements_; }
    void ShowBalloonHint(BalloonSubject subject = BalloonSubject::Other, std::string link = {},
                         std::string notificationId = {});

    // Where a poll that the user started asks for a proxy's sign-in. A poll of the timer asks
    // nobody: it says so in one balloon per proxy, and a click on that balloon asks.
    void UseSignInPrompt(ProxySignInPrompt* prompt) { prompt_ = prompt; }
    void BalloonClicked();

    // A save stored this key: when the service refuses it at its first poll, a balloon says so,
    // once for each key. A usable key ends "API-Key fehlt" at once.
    void KeySaved(const std::string& key);

    // Why the last poll brought nothing, in a few words; empty while all is well.
    const QString& Problem() const { return problem_; }

signals:
    // A tick found no usable key; the message asking for it has been shown.
    void KeyMissing();
    // What the service now lists for the user, to show in place of what was shown before; an
    // empty list when it lists nothing. Not sent when a poll failed before an answer was read.
    void NotificationsRead(const Projectapi::NotificationList& notifications);
    // A poll brought notifications, which NotificationsRead has handed on.
    void NotificationsListed();
    // Problem() changed.
    void ProblemChanged();
    // A poll that sent its request ended; `noConnection` when it found no connection (no route,
    // refused, a name that does not resolve, a time-out connecting), not when the service or a
    // proxy answered.
    void PollEnded(bool noConnection);

private:
    void SetProblem(const QString& problem, bool keyMissing = false);
    void AnnounceRefusedKey(const std::string& key, int status);
    void AnnounceSignIn(const std::optional<Projectapi::Failure>& failure,
                        const std::optional<Projectapi::ProxyRoute>& route, PollTrigger trigger);

    Projectapi::ApiSession& session_;
    platform::Desktop& desktop_;
    std::function<void(const Balloon&)> showBalloon_;
    Announcements* announcements_ = nullptr;
    bool listReady_ = false;
    bool lastPollFoundNoConnection_ = false;
    QString problem_;
    bool keyMissing_ = false; // the problem is that no usable key is set
    // The key a save stored and no poll has used yet; and the last key whose refusal was said.
    std::string savedKeyToCheck_;
    std::string refusalAnnouncedFor_;
    ProxySignInPrompt* prompt_ = nullptr;
    // The proxies whose wish for a sign-in a balloon has said, until a poll gets through them;
    // the last such wish, for a click on its balloon; and whether that balloon is the last shown.
    std::set<std::string> signInAnnounced_;
    std::optional<Projectapi::ProxySignInProblem> pendingSignIn_;
    bool lastBalloonAsksSignIn_ = false;
};
