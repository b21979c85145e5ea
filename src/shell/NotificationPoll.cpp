#include "shell/NotificationPoll.h"

#include "forms/uNotyList.h"
#include "platform/Desktop.h"
#include "platform/Timer.h"
#include "service/ApiSession.h"
#include "service/NotificationsAnswer.h"
#include "service/Projectapi.h"

#include <algorithm>
#include <limits>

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

} // namespace

NotificationPoll::NotificationPoll(Projectapi::ApiSession& session, platform::Desktop& desktop,
                                   std::function<void(const Balloon&)> showBalloon, QObject* parent)
    : QObject(parent), session_(session), desktop_(desktop), showBalloon_(std::move(showBalloon)) {
    Timer1 = new platform::Timer(this, kTimer1LaidOutMs, true);
    Timer1->OnTimer = [this] { Timer1Timer(); };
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
            desktop_.ShowMessage("Bitte den API Key Eingeben");
            emit KeyMissing();
        }
        Timer1->SetInterval(PollIntervalMs(IntervalMinutes));
    });
}

void NotificationPoll::GetNotifications(const std::string& key) {
    Projectapi::NotificationsReply reply = Projectapi::ApiGetNotifications(key);
    if (reply.answer == "none")
        return;
    const NotificationsAnswer notifications(std::move(reply.answer));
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

void NotificationPoll::ShowBalloonHint() {
    showBalloon_({CutToUtf16Units(BalloonTitle, kBalloonTitleUnits),
                  CutToUtf16Units(BalloonHint, kBalloonTextUnits), BalloonFlags, BalloonTimeout});
}
