#include "shell/NotificationPoll.h"

#include "forms/uNotyList.h"
#include "platform/Desktop.h"
#include "platform/Timer.h"
#include "service/ApiSession.h"
#include "service/NotificationsAnswer.h"
#include "service/Projectapi.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr int kTimer1LaidOutMs = 10000;
constexpr int kMillisecondsPerMinute = 60000;
constexpr std::size_t kShortestKeyForPolling = 6;
constexpr int kPauseBeforeEachMessageMs = 3000;

// A stored interval can be anything; minutes beyond what a timer can count clamp to the
// longest interval, a negative number to none.
int PollIntervalMs(std::int32_t minutes) {
    const std::int64_t milliseconds = std::int64_t{minutes} * kMillisecondsPerMinute;
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
}

bool KeyRefused(int status) {
    return status == 401 || status == 403;
}

// What keeps notifications from arriving, as the tray icon's tooltip says it.
std::string ProblemOf(const Projectapi::NotificationsReply& reply) {
    if (KeyRefused(reply.status))
        return "API-Key abgelehnt (" + std::to_string(reply.status) + ")";
    if (reply.failure) {
        const Projectapi::ServiceError& failure = *reply.failure;
        if (failure.kind() == "EProxyError")
            return failure.status() == 407 ? "Proxy verlangt Anmeldung" : "Proxy verweigert die Verbindung";
        if (failure.kind() == "ESocketError" || failure.kind() == "EInOutError")
            return "Dienst nicht erreichbar";
    }
    if (reply.status != 0 && reply.status != 200)
        return "Dienst meldet Fehler (" + std::to_string(reply.status) + ")";
    if (reply.failure)
        return "Antwort des Dienstes unlesbar";
    return {};
}

} // namespace

NotificationPoll::NotificationPoll(Projectapi::ApiSession& session, platform::Desktop& desktop,
                                   std::function<void(const Balloon&)> showBalloon, QObject* parent)
    : QObject(parent), session_(session), desktop_(desktop), showBalloon_(std::move(showBalloon)) {
    Timer1 = new platform::Timer(this, kTimer1LaidOutMs, true);
    Timer1->OnTimer = [this] { Timer1Timer(); };
}

void NotificationPoll::SetIntervalMinutes(std::int32_t minutes) {
    IntervalMinutes = minutes;
    Timer1->SetInterval(PollIntervalMs(minutes));
}

void NotificationPoll::SetList(TFNotyList* list) {
    list_ = list;
}

void NotificationPoll::Timer1Timer() {
    // Start-up has not finished: the list window the poll fills does not exist yet.
    if (!list_)
        return;
    platform::RunReportingErrors(desktop_, [this] {
        const std::string key = session_.ApiKey();
        if (key.size() >= kShortestKeyForPolling) {
            GetNotifications(key);
        } else {
            SetProblem("API-Key fehlt");
            desktop_.ShowMessage("Bitte den API Key Eingeben");
            emit KeyMissing();
        }
        Timer1->SetInterval(PollIntervalMs(IntervalMinutes));
    });
}

void NotificationPoll::GetNotifications(const std::string& key) {
    Projectapi::NotificationsReply reply;
    std::optional<NotificationsAnswer> read;
    try {
        reply = Projectapi::ApiGetNotifications(key);
        SetProblem(ProblemOf(reply));
        AnnounceRefusedKey(key, reply.status);
        if (reply.answer != "none")
            read.emplace(std::move(reply.answer));
    } catch (const Projectapi::ServiceError&) {
        SetProblem("Antwort des Dienstes unlesbar");
        throw;
    }
    if (!read) {
        // The service says there is nothing: the list must not go on showing what it had. A
        // failed request says nothing about the notifications, so the rows stay then.
        if (reply.emptyList)
            list_->ClearRows();
        return;
    }
    const NotificationsAnswer& notifications = *read;
    if (notifications.Count() == 0)
        return;
    BalloonHint = "Neue Nachrichten: " + std::to_string(notifications.Count());
    ShowBalloonHint();
    list_->ClearRows();
    for (std::size_t i = 0; i < notifications.Count(); ++i) {
        const Notification notification = notifications.At(i);
        if (ShowEveryMessage) {
            desktop_.Pause(kPauseBeforeEachMessageMs);
            BalloonHint = TFNotyList::StripBold(notification.displayText);
            ShowBalloonHint();
        }
        list_->AddRow(notification.id, notification.updatedAt, notification.displayText, notification.link);
    }
    emit NotificationsListed();
}

void NotificationPoll::KeySaved(const std::string& key) {
    savedKeyToCheck_ = key;
}

void NotificationPoll::AnnounceRefusedKey(const std::string& key, int status) {
    if (savedKeyToCheck_.empty() || key != savedKeyToCheck_)
        return;
    savedKeyToCheck_.clear();
    if (!KeyRefused(status) || key == refusalAnnouncedFor_)
        return;
    refusalAnnouncedFor_ = key;
    BalloonHint = "Der Dienst lehnt den gespeicherten API-Key ab (" + std::to_string(status) +
                  "). Bitte den Key in den Einstellungen prüfen.";
    ShowBalloonHint();
}

void NotificationPoll::SetProblem(std::string problem) {
    if (problem == problem_)
        return;
    problem_ = std::move(problem);
    emit ProblemChanged();
}

void NotificationPoll::ShowBalloonHint() {
    showBalloon_({CutToUtf16Units(BalloonTitle, kBalloonTitleUnits),
                  CutToUtf16Units(BalloonHint, kBalloonTextUnits), BalloonFlags, BalloonTimeout});
}
