#include "shell/BalloonDelivery.h"

#include "platform/DesktopNotifications.h"

#include <QSystemTrayIcon>

namespace {

constexpr std::size_t kRememberedBalloons = 16;
constexpr const char* kOpenAction = "open";
constexpr const char* kMarkReadAction = "mark-read";
// The program's name, in every language, and its desktop entry's.
constexpr const char* kProgramName = "Taskvale-Zaza";
constexpr const char* kDesktopEntry = "taskvale-zaza";

platform::DesktopNotice::Icon NoticeIcon(QSystemTrayIcon::MessageIcon icon) {
    switch (icon) {
    case QSystemTrayIcon::NoIcon:
        return platform::DesktopNotice::Icon::None;
    case QSystemTrayIcon::Warning:
        return platform::DesktopNotice::Icon::Warning;
    case QSystemTrayIcon::Critical:
        return platform::DesktopNotice::Icon::Critical;
    case QSystemTrayIcon::Information:
        break;
    }
    return platform::DesktopNotice::Icon::Information;
}

} // namespace

BalloonDelivery::BalloonDelivery(QSystemTrayIcon& icon, platform::DesktopNotifications* notifications)
    : icon_(icon), notifications_(notifications) {
    if (!notifications_)
        return;
    notifications_->OnAction = [this](std::uint64_t tag, const std::string& key) { ActionChosen(tag, key); };
    notifications_->OnNotShown = [this](const platform::DesktopNotice& notice) { NotShown(notice.tag); };
}

// The server's answers may come after the icon has gone.
BalloonDelivery::~BalloonDelivery() {
    if (!notifications_)
        return;
    notifications_->OnAction = nullptr;
    notifications_->OnNotShown = nullptr;
}

void BalloonDelivery::Show(const Balloon& balloon) {
    if (!notifications_ || !notifications_->Ready()) {
        ShowOnIcon(balloon);
        return;
    }
    const std::uint64_t tag = nextTag_++;
    sent_.emplace_back(tag, balloon);
    if (sent_.size() > kRememberedBalloons)
        sent_.pop_front();
    // A click on the icon's older balloon no longer means anything once this one is up.
    onIcon_.reset();
    notifications_->Show(NoticeOf(balloon, tag));
}

void BalloonDelivery::ShowOnIcon(const Balloon& balloon) {
    onIcon_ = balloon;
    icon_.showMessage(QString::fromStdString(balloon.title), QString::fromStdString(balloon.text),
                      balloon.icon, balloon.timeoutMs);
}

platform::DesktopNotice BalloonDelivery::NoticeOf(const Balloon& balloon, std::uint64_t tag) const {
    platform::DesktopNotice notice;
    notice.appName = kProgramName;
    notice.desktopEntry = kDesktopEntry;
    notice.title = balloon.title;
    notice.body = balloon.text;
    notice.icon = NoticeIcon(balloon.icon);
    notice.timeoutMs = balloon.timeoutMs;
    notice.tag = tag;
    notice.actions.emplace_back(platform::kDefaultAction, "");
    if (balloon.subject == BalloonSubject::Message) {
        notice.actions.emplace_back(kOpenAction, tr("Öffnen").toStdString());
        notice.actions.emplace_back(kMarkReadAction, tr("Als gelesen markieren").toStdString());
    }
    return notice;
}

std::optional<Balloon> BalloonDelivery::Sent(std::uint64_t tag) const {
    for (const auto& [sentTag, balloon] : sent_)
        if (sentTag == tag)
            return balloon;
    return std::nullopt;
}

void BalloonDelivery::ActionChosen(std::uint64_t tag, const std::string& key) {
    const auto balloon = Sent(tag);
    if (!balloon || !OnChosen)
        return;
    if (key == kOpenAction)
        OnChosen(*balloon, BalloonChoice::Open);
    else if (key == kMarkReadAction)
        OnChosen(*balloon, BalloonChoice::MarkRead);
    else if (key == platform::kDefaultAction)
        OnChosen(*balloon, BalloonChoice::Click);
}

void BalloonDelivery::NotShown(std::uint64_t tag) {
    if (const auto balloon = Sent(tag))
        ShowOnIcon(*balloon);
}

void BalloonDelivery::TrayIconBalloonClicked() {
    // On a desktop whose notification server the program speaks to, Qt reports the clicks on
    // every program's notifications as its own; the server's own report is the one that counts.
    if (notifications_ && notifications_->Ready() && !onIcon_)
        return;
    if (OnChosen)
        OnChosen(onIcon_.value_or(Balloon{}), BalloonChoice::Click);
}
