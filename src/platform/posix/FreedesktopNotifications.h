#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QObject>
#include <deque>
#include <optional>

class QDBusServiceWatcher;

namespace platform {

// The notification server of the freedesktop.org specification, on the given bus. Every call
// is asynchronous and bounded; one Notify is under way at a time, and the notices that come
// meanwhile wait for its answer, since the next replaces the id it gives (the oldest that wait
// go first when too many do: each would be replaced at once).
class FreedesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT

public:
    explicit FreedesktopNotifications(QDBusConnection bus);

    bool Ready() const override { return ready_; }
    bool OffersActions() const override { return actions_; }
    void Show(const DesktopNotice& notice) override;

private slots:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    void AskCapabilities();
    void OwnerChanged(const QString& newOwner);
    void Send(const DesktopNotice& notice);
    void Sent(const DesktopNotice& notice, std::optional<uint> id);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool ready_ = false;
    bool actions_ = false;
    bool markup_ = false;
    // Answers to an older question about the capabilities are stale once another one is asked.
    unsigned capabilitiesAsked_ = 0;
    bool sending_ = false;
    std::deque<DesktopNotice> waiting_;
    // The server's id of the notice shown last, which the next one replaces; 0 for none.
    uint shownId_ = 0;
    // The latest notices' ids and tags: a server that does not replace keeps older ones up.
    std::deque<std::pair<uint, std::uint64_t>> shown_;
};

} // namespace platform
