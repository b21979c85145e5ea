#include "shell/NotificationPoll.h"

#include "forms/FailureReport.h"
#include "forms/ProxySignInPrompt.h"
#include "platform/Desktop.h"
#include "platform/FreedMemory.h"
#include "platform/Timer.h"
#include "service/ActivityLog.h"
#include "service/ApiSession.h"
#include "service/Projectapi.h"
#include "shell/Announcements.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr int kTimer1LaidOutMs = 10000;
constexpr int kMillisecondsPerMinute = 60000;

// A stored interval can be anything; minutes beyond what a timer can count clamp to the
// longest interval, a negative number to none.
int PollIntervalMs(std::int32_t minutes) {
    // Widened before multiplying: 40000 minutes make 2,400,000,000 ms, more than a 32-bit int
    // holds, and become 2,147,483,647; -5 minutes become 0.
    const std::int64_t milliseconds = std::int64_t{minutes} * kMillisecondsPerMinute;
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
}

bool KeyRefused(int status) {
    return status == 401 || status == 403;
}

// No answer came from the service, nor a word from a proxy that could be acted on (a sign-in,
// a refusal by its rules): the network, the service's host or the proxy is out of reach.
template <class Reply> bool FoundNoConnection(const Reply& reply) {
    using Projectapi::FailureKind;
    if (!reply.failure || reply.status != 0)
        return false;
    switch (reply.failure->kind) {
    case FailureKind::ESocketError:
        return true;
    case FailureKind::EProxyError:
        return !reply.failure->proxySignIn && reply.failure->status != 407 && reply.failure->status != 403;
    default:
        return false;
    }
}

// What keeps notifications from arriving, as the tray icon's tooltip says it.
template <class Reply> QString ProblemOf(const Reply& reply) {
    using Projectapi::FailureKind;
    // Tested before the failure, so a 401 that also carries a failure still reads as a refused
    // key.
    if (KeyRefused(reply.status))
        return NotificationPoll::tr("API-Key abgelehnt (%1)").arg(reply.status);
    if (reply.failure) {
        switch (reply.failure->kind) {
        case FailureKind::EProxyError:
            return reply.failure->status == 407 ? NotificationPoll::tr("Proxy verlangt Anmeldung")
                                                : NotificationPoll::tr("Proxy verweigert die Verbindung");
        case FailureKind::ESocketError:
        case FailureKind::EInOutError:
            return NotificationPoll::tr("Dienst nicht erreichbar");
        default:
            break;
        }
    }
    // Failure kinds without a text of their own end up here: a 500 is shown by its number, while a
    // failure with status 0 or 200 counts as an unreadable answer.
    if (reply.status != 0 && reply.status != 200)
        return NotificationPoll::tr("Dienst meldet Fehler (%1)").arg(reply.status);
    if (reply.failure)
        return NotificationPoll::tr("Antwort des Dienstes unlesbar");
    return {};
}

} // namespace

NotificationPoll::NotificationPoll(Projectapi::ApiSession& session, platform::Desktop& desktop,
                                   std::function<void(const Balloon&)> showBalloon, QObject* parent)
    : QObject(parent), session_(session), desktop_(desktop), showBalloon_(std::move(showBalloon)) {
    Timer1 = new platform::Timer(this, kTimer1LaidOutMs, true);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    announcements_ = new Announcements(
        [this](const std::string& text, BalloonSubject subject, std::string link, std::string id) {
            BalloonHint = text;
            ShowBalloonHint(subject, std::move(link), std::move(id));
        },
        this);
}

int NotificationPoll::IntervalMilliseconds() const {
    return PollIntervalMs(IntervalMinutes);
}

void NotificationPoll::SetIntervalMinutes(std::int32_t minutes) {
    IntervalMinutes = minutes;
    Timer1->SetInterval(PollIntervalMs(minutes));
}

void NotificationPoll::SetListReady() {
    listReady_ = true;
}

void NotificationPoll::Timer1Timer(PollTrigger trigger) {
    if (!listReady_)
        return;
    bool requested = false;
    platform::RunReportingErrors(desktop_, [this, trigger, &requested] {
        if (session_.KeyUsableFor(Projectapi::ApiSession::KeyUse::Polling)) {
            requested = true;
            // A failure for the program's error report ends the tick: the timer keeps its interval.
            if (!GetNotifications(trigger))
                return;
        } else {
            SetProblem(tr("API-Key fehlt"), true);
            desktop_.ShowMessage(tr("Bitte den API Key Eingeben").toStdString());
            emit KeyMissing();
        }
        Timer1->SetInterval(PollIntervalMs(IntervalMinutes));
    });
    // The answer has been read and handed on: nothing of it need stay until the next poll.
    platform::ReturnFreedMemory();
    // Told once the timer is re-armed, so that the next tick is known.
    if (requested)
        emit PollEnded(lastPollFoundNoConnection_);
}

void NotificationPoll::CatchUp() {
    if (!listReady_ || !Timer1->Enabled() || IntervalMilliseconds() == 0 ||
        !session_.KeyUsableFor(Projectapi::ApiSession::KeyUse::Polling))
        return;
    platform::RunReportingErrors(desktop_, [this] { GetNotifications(PollTrigger::Timer); });
    platform::ReturnFreedMemory();
    emit PollEnded(lastPollFoundNoConnection_);
}

bool NotificationPoll::GetNotifications(PollTrigger trigger) {
    const std::string key = session_.ApiKey();
    lastPollFoundNoConnection_ = false;
    const auto reply = RequestSigningIn(session_, trigger == PollTrigger::User ? prompt_ : nullptr,
                                        [this] { return Projectapi::ApiGetNotifications(session_); });
    if (Projectapi::ActivityLog* log = session_.Log())
        log->Write(reply.value ? "poll: " + std::to_string(reply.value->Listed()) + " notifications"
                               : std::string("poll: no notifications read"));
    lastPollFoundNoConnection_ = FoundNoConnection(reply);
    SetProblem(ProblemOf(reply));
    AnnounceRefusedKey(key, reply.status);
    AnnounceSignIn(reply.failure, reply.route, trigger);
    // A failed request says nothing about the notifications: what is shown stays then.
    if (reply.value) {
        announcements_->Announce(key, *reply.value, ShowEveryMessage);
        emit NotificationsRead(*reply.value);
    }
    if (!ShowFailure(desktop_, reply.failure))
        return false;
    if (reply.value && reply.value->Listed() > 0)
        emit NotificationsListed();
    return true;
}

void NotificationPoll::KeySaved(const std::string& key) {
    savedKeyToCheck_ = key;
    // The tooltip asked for a key, and now there is one: the next poll says how it went.
    if (keyMissing_ && Projectapi::ApiSession::KeyUsable(key, Projectapi::ApiSession::KeyUse::Polling))
        SetProblem({});
}

void NotificationPoll::AnnounceRefusedKey(const std::string& key, int status) {
    // A poll with another key leaves the check pending. The first poll with the saved key uses it
    // up whatever the status, even if no answer came.
    if (savedKeyToCheck_.empty() || key != savedKeyToCheck_)
        return;
    savedKeyToCheck_.clear();
    // Only the last announced key is remembered: saving refused key A twice running gives one
    // balloon, while A, B, A gives three.
    if (!KeyRefused(status) || key == refusalAnnouncedFor_)
        return;
    refusalAnnouncedFor_ = key;
    BalloonHint = tr("Der Dienst lehnt den gespeicherten API-Key ab (%1). Bitte den Key in den "
                     "Einstellungen prüfen.")
                      .arg(status)
                      .toStdString();
    ShowBalloonHint();
}

void NotificationPoll::AnnounceSignIn(const std::optional<Projectapi::Failure>& failure,
                                      const std::optional<Projectapi::ProxyRoute>& route,
                                      PollTrigger trigger) {
    // Through the proxy at last: should it ask again one day, a balloon says so again.
    if (route && !failure)
        signInAnnounced_.erase(route->proxy);
    if (!failure || !failure->proxySignIn || trigger != PollTrigger::Timer)
        return;
    pendingSignIn_ = *failure->proxySignIn;
    // Not now: a poll after the quiet time says it.
    if (!announcements_->UserMayBeInterrupted())
        return;
    if (!signInAnnounced_.insert(pendingSignIn_->proxy).second)
        return;
    BalloonHint = tr("Der Proxy %1 verlangt eine Anmeldung. Zum Anmelden hier klicken.")
                      .arg(QString::fromStdString(pendingSignIn_->proxy))
                      .toStdString();
    ShowBalloonHint(BalloonSubject::SignIn);
    lastBalloonAsksSignIn_ = true;
}

void NotificationPoll::BalloonClicked() {
    if (!lastBalloonAsksSignIn_ || !pendingSignIn_ || !prompt_)
        return;
    // Cleared before asking, so a second click on the same balloon does nothing.
    lastBalloonAsksSignIn_ = false;
    // A copy, so the problem being asked about stays the same if a poll replaces pendingSignIn_ in
    // the meantime.
    const Projectapi::ProxySignInProblem problem = *pendingSignIn_;
    if (prompt_->Ask(problem))
        Timer1Timer(PollTrigger::User);
}

void NotificationPoll::SetProblem(const QString& problem, bool keyMissing) {
    // Stored even when the text is unchanged, because KeySaved relies on it; the signal is sent
    // only for a new text.
    keyMissing_ = keyMissing;
    if (problem == problem_)
        return;
    problem_ = problem;
    emit ProblemChanged();
}

void NotificationPoll::ShowBalloonHint(BalloonSubject subject, std::string link, std::string notificationId) {
    lastBalloonAsksSignIn_ = false;
    showBalloon_({CutToUtf16Units(BalloonTitle, kBalloonTitleUnits),
                  CutToUtf16Units(BalloonHint, kBalloonTextUnits), BalloonFlags, BalloonTimeout, subject,
                  std::move(link), std::move(notificationId)});
}
