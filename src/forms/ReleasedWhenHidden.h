#pragma once

#include "platform/FreedMemory.h"

#include <QHideEvent>
#include <QMetaObject>

// A top-level window that gives back its native window and its backing store (an image of its
// size) while it is hidden: the program spends most of its life in the tray with every window
// hidden. The widget, its controls and their contents stay; showing it again makes a new native
// window at the same place. The release waits until the hiding has been handled, and a window
// shown again meanwhile keeps what it has; what the release freed goes back to the system.
template <class Window> class ReleasedWhenHidden : public Window {
protected:
    using Window::Window;

    void hideEvent(QHideEvent* event) override {
        Window::hideEvent(event);
        if (event->spontaneous() || !this->isWindow())
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!this->isVisible() && this->testAttribute(Qt::WA_WState_Created)) {
                    this->destroy();
                    platform::ReturnFreedMemory();
                }
            },
            Qt::QueuedConnection);
    }
};
