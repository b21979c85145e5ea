#include "platform/ProgramInstance.h"

#include <utility>

namespace platform {

ProgramInstance::~ProgramInstance() = default;

bool ProgramInstance::ListenForRequests(Role role) {
    if (!OpenChannel(role))
        return false;
    listening_ = true;
    if (std::exchange(showSettingsKept_, false))
        Report(Request::ShowSettings);
    if (std::exchange(endKept_, false))
        Report(Request::End);
    return true;
}

void ProgramInstance::Received(Request request) {
    if (listening_) {
        Report(request);
        return;
    }
    (request == Request::ShowSettings ? showSettingsKept_ : endKept_) = true;
}

void ProgramInstance::Report(Request request) {
    // Queued: the handler may end the program, and with it this object and the channel
    // whose event is being handled.
    QMetaObject::invokeMethod(
        this,
        [this, request] {
            // A copy, since ending the program may destroy the original while it runs.
            const auto handler = request == Request::ShowSettings ? OnShowSettings : OnEndRequested;
            if (handler)
                handler();
        },
        Qt::QueuedConnection);
}

} // namespace platform
