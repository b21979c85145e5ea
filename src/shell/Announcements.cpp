#include "shell/Announcements.h"

#include "platform/QuietTime.h"
#include "platform/Timer.h"
#include "service/NotificationList.h"
#include "service/NotificationText.h"

#include <algorithm>
#include <iterator>

namespace {

using Digests = AnnouncedIds::Digests;

Digests Sorted(Digests digests) {
    std::sort(digests.begin(), digests.end());
    digests.erase(std::unique(digests.begin(), digests.end()), digests.end());
    return digests;
}

Digests Intersection(const Digests& a, const Digests& b) {
    Digests both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

Digests Union(const Digests& a, const Digests& b) {
    Digests either;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(either));
    return either;
}

bool Contains(const Digests& digests, AnnouncedIds::Digest digest) {
    return std::binary_search(digests.begin(), digests.end(), digest);
}

} // namespace

Announcements::Announcements(Show show, QObject* parent) : QObject(parent), show_(std::move(show)) {
    Now = [] { return QDateTime::currentDateTime(); };
    MessageTimer = new platform::Timer(this, kMessageSpacingMs, false);
    MessageTimer->OnTimer = [this] { ShowNextMessage(); };
    QuietCheckTimer = new platform::Timer(this, kQuietCheckMs, false);
    QuietCheckTimer->OnTimer = [this] { QuietMayHaveEnded(); };
    PauseTimer = new platform::Timer(this, 0, false);
    PauseTimer->OnTimer = [this] { PauseTimerTick(); };
}

void Announcements::UseQuietTime(platform::QuietTime* quiet) {
    quiet_ = quiet;
    if (quiet_)
        quiet_->OnChange = [this] { QuietMayHaveEnded(); };
}

bool Announcements::Quiet() {
    return Paused() || (quiet_ && quiet_->UserIsBusy());
}

bool Announcements::UserMayBeInterrupted() {
    return !stopped_ && !Quiet();
}

void Announcements::Announce(const std::string& key, const Projectapi::NotificationList& notifications,
                             bool everyMessage) {
    // A new poll's balloons replace what is left of the last one's.
    queue_.clear();
    MessageTimer->SetEnabled(false);
    mayOpenList_ = false;
    if (stopped_)
        return;

    const Digests before = announced_->Of(key);
    Digests listed;
    Digests wanted; // what this poll's balloons announce
    std::vector<std::size_t> messages;
    listed.reserve(notifications.size());
    for (std::size_t i = 0; i < notifications.size(); ++i) {
        const AnnouncedIds::Digest digest = AnnouncedIds::DigestOf(notifications[i].id);
        listed.push_back(digest);
        if (OnlyNew && Contains(before, digest))
            continue;
        wanted.push_back(digest);
        if (everyMessage)
            messages.push_back(i);
    }
    // The whole list counts as today; with only the new ones, those of it that could be read.
    const std::size_t count = OnlyNew ? wanted.size() : notifications.Listed();
    listed = Sorted(std::move(listed));
    wanted = Sorted(std::move(wanted));

    if (key != heldBackKey_) {
        heldBack_.clear();
        heldBackKey_ = key;
    }
    heldBack_ = Intersection(heldBack_, listed);
    if (Quiet()) {
        HoldBack(wanted);
        announced_->Set(key, Intersection(before, listed));
        Save();
        return;
    }
    // What was held back and is still listed is among what this poll announces.
    heldBack_.clear();
    QuietCheckTimer->SetEnabled(false);
    announced_->Set(key, std::move(listed));
    Save();
    if (count == 0)
        return;
    mayOpenList_ = true;
    show_(tr("Neue Nachrichten: %1").arg(count).toStdString(), BalloonSubject::Summary, {}, {});
    for (const std::size_t i : messages) {
        const auto notification = notifications[i];
        queue_.push_back({Projectapi::StripBold(notification.displayText), std::string(notification.link),
                          std::string(notification.id), AnnouncedIds::DigestOf(notification.id)});
    }
    MessageTimer->SetEnabled(!queue_.empty());
}

void Announcements::ShowNextMessage() {
    if (queue_.empty() || stopped_) {
        MessageTimer->SetEnabled(false);
        return;
    }
    if (Quiet()) {
        Digests rest;
        for (const Message& message : queue_)
            rest.push_back(message.digest);
        queue_.clear();
        MessageTimer->SetEnabled(false);
        HoldBack(Sorted(std::move(rest)));
        return;
    }
    Message next = std::move(queue_.front());
    queue_.pop_front();
    if (queue_.empty())
        MessageTimer->SetEnabled(false);
    show_(next.text, BalloonSubject::Message, std::move(next.link), std::move(next.id));
}

void Announcements::HoldBack(const Digests& digests) {
    heldBack_ = Union(heldBack_, digests);
    // Where the desktop does not say when its quiet ends, it is asked again now and then.
    if (!heldBack_.empty())
        QuietCheckTimer->SetEnabled(true);
}

void Announcements::QuietMayHaveEnded() {
    if (stopped_ || Quiet())
        return;
    QuietCheckTimer->SetEnabled(false);
    if (heldBack_.empty())
        return;
    const std::size_t count = heldBack_.size();
    announced_->Set(heldBackKey_, Union(announced_->Of(heldBackKey_), heldBack_));
    heldBack_.clear();
    Save();
    show_(tr("Neue Nachrichten: %1").arg(count).toStdString(), BalloonSubject::Summary, {}, {});
}

void Announcements::Save() {
    // Without "Nur neue Nachrichten melden" nothing depends on a restart keeping them.
    if (!OnlyNew)
        return;
    std::string failure;
    if (!announced_->Save(failure) && OnSaveFailed)
        OnSaveFailed(failure);
}

void Announcements::Pause() {
    pausedUntil_ = Now().addSecs(kPauseSeconds);
    ArmPauseTimer();
    emit PauseChanged();
}

void Announcements::EndPause() {
    if (!Paused())
        return;
    pausedUntil_ = {};
    PauseTimer->SetEnabled(false);
    emit PauseChanged();
    QuietMayHaveEnded();
}

// The timer counts on a clock that may stand still while the system sleeps; the pause ends
// by the wall clock.
void Announcements::ArmPauseTimer() {
    const qint64 left = Now().msecsTo(pausedUntil_);
    PauseTimer->SetEnabled(false);
    PauseTimer->SetInterval(static_cast<int>(std::clamp<qint64>(left, 1, kPauseSeconds * 1000)));
    PauseTimer->SetEnabled(true);
}

void Announcements::PauseTimerTick() {
    if (Now() >= pausedUntil_)
        EndPause();
    else
        ArmPauseTimer();
}

void Announcements::Resumed() {
    if (Paused())
        PauseTimerTick();
}

void Announcements::Stop() {
    stopped_ = true;
    queue_.clear();
    MessageTimer->SetEnabled(false);
    QuietCheckTimer->SetEnabled(false);
    PauseTimer->SetEnabled(false);
}
