#include "platform/posix/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

namespace platform {

namespace {

const QString kService = "org.freedesktop.Notifications";
const QString kPath = "/org/freedesktop/Notifications";
const QString kInterface = "org.freedesktop.Notifications";
// A notification server answers at once; one that does not costs a notice, never a wait.
constexpr int kAnswerMs = 5000;
constexpr std::size_t kRememberedNotices = 16;

QString IconName(DesktopNotice::Icon icon) {
    switch (icon) {
    case DesktopNotice::Icon::Information:
        return "dialog-information";
    case DesktopNotice::Icon::Warning:
        return "dialog-warning";
    case DesktopNotice::Icon::Critical:
        return "dialog-error";
    case DesktopNotice::Icon::None:
        break;
    }
    return {};
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected())
        return;
    watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { OwnerChanged(newOwner); });
    bus_.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, "NotificationClosed", this,
                 SLOT(NotificationClosed(uint, uint)));
    AskCapabilities();
}

void FreedesktopNotifications::AskCapabilities() {
    const unsigned asked = ++capabilitiesAsked_;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (asked != capabilitiesAsked_)
            return;
        const QDBusPendingReply<QStringList> reply = *call;
        ready_ = !reply.isError();
        const QStringList capabilities = ready_ ? reply.value() : QStringList();
        actions_ = capabilities.contains("actions");
        markup_ = capabilities.contains("body-markup");
    });
}

// Another server took the name, or the one there left it: ids of the old one mean nothing now.
void FreedesktopNotifications::OwnerChanged(const QString& newOwner) {
    shownId_ = 0;
    shown_.clear();
    // A server that left may be started again by the bus on the next notice, so it is not given up.
    if (!newOwner.isEmpty())
        AskCapabilities();
}

void FreedesktopNotifications::Show(const DesktopNotice& notice) {
    if (sending_) {
        waiting_.push_back(notice);
        if (waiting_.size() > kRememberedNotices)
            waiting_.pop_front();
        return;
    }
    Send(notice);
}

void FreedesktopNotifications::Send(const DesktopNotice& notice) {
    QStringList actions;
    if (actions_)
        for (const auto& [key, label] : notice.actions)
            actions << QString::fromStdString(key) << QString::fromStdString(label);
    QVariantMap hints;
    hints.insert("urgency", QVariant::fromValue<uchar>(notice.icon == DesktopNotice::Icon::Critical ? 2 : 1));
    if (!notice.desktopEntry.empty())
        hints.insert("desktop-entry", QString::fromStdString(notice.desktopEntry));
    // A server that reads markup would take a "<" or "&" of the text for some.
    QString body = QString::fromStdString(notice.body);
    if (markup_)
        body = body.toHtmlEscaped();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QString::fromStdString(notice.appName) << shownId_ << IconName(notice.icon)
         << QString::fromStdString(notice.title) << body << actions << hints << notice.timeoutMs;
    sending_ = true;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        Sent(notice, reply.isError() ? std::nullopt : std::optional<uint>(reply.value()));
    });
}

void FreedesktopNotifications::Sent(const DesktopNotice& notice, std::optional<uint> id) {
    sending_ = false;
    if (id) {
        shownId_ = *id;
        std::erase_if(shown_, [&](const auto& entry) { return entry.first == *id; });
        shown_.emplace_back(*id, notice.tag);
        if (shown_.size() > kRememberedNotices)
            shown_.pop_front();
    } else {
        // Until a server takes the name again, the tray icon shows the notices.
        ready_ = false;
        shownId_ = 0;
        if (OnNotShown)
            OnNotShown(notice);
    }
    if (waiting_.empty())
        return;
    const DesktopNotice next = std::move(waiting_.front());
    waiting_.pop_front();
    if (ready_)
        Send(next);
    else if (OnNotShown)
        OnNotShown(next);
}

void FreedesktopNotifications::ActionInvoked(uint id, const QString& key) {
    // The server reports the choices of every program's notifications.
    for (const auto& [shownId, tag] : shown_)
        if (shownId == id) {
            if (OnAction)
                OnAction(tag, key.toStdString());
            return;
        }
}

void FreedesktopNotifications::NotificationClosed(uint id, uint) {
    if (id == shownId_)
        shownId_ = 0;
}

std::unique_ptr<DesktopNotifications> CreateDesktopNotifications() {
    return std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus());
}

} // namespace platform
