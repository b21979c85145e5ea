#pragma once

#include "service/PackedTexts.h"

#include <QTimer>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class ProxySignInPrompt;
namespace platform {
class Desktop;
}
namespace Projectapi {
class ApiSession;
}

// Marks notifications read on the service, one request per notification as the service offers.
// The first request goes out at once and each further one in a turn of the message loop of its
// own, so that the window answers between them, shares the session (its key, the proxy's
// sign-in, the prompt) with everything else on the GUI thread, and stops after the request under
// way when asked. A run is bounded by the notifications it was given, which the list's own bound
// holds, and in time.
class MarkReadRun {
public:
    enum class End {
        Done,
        Stopped,    // asked to stop
        Failed,     // a request failed, and its report has been shown
        KeyRefused, // the service refuses the key, as it would every further request
        TimeUp,     // the run took longer than its bound
    };
    struct Outcome {
        End end = End::Done;
        std::size_t marked = 0;
        std::size_t total = 0;
        // The notification whose request failed or was refused.
        std::string stoppedAt;
        // False after the program's error report, which ends the handler.
        bool goOn = true;
    };

    // Time enough for a few thousand requests to a service that answers in moments.
    static constexpr std::chrono::minutes kDefaultBound{10};

    MarkReadRun(platform::Desktop& desktop, Projectapi::ApiSession& session, ProxySignInPrompt* signInPrompt);

    // Starts marking the notifications with these ids, in this order; does nothing while a run is
    // under way.
    void Start(Projectapi::PackedTexts ids);
    // One more notification for the run under way.
    void Add(std::string_view id);
    // Ends the run once the request under way, if any, has its answer.
    void Stop();
    bool Running() const { return running_; }

    std::chrono::milliseconds bound = kDefaultBound;
    std::function<void(std::size_t marked, std::size_t total)> OnProgress;
    std::function<void(const Outcome& outcome)> OnFinished;

private:
    void Step();
    void Finish(End end, std::string stoppedAt = {}, bool goOn = true);

    platform::Desktop& desktop_;
    Projectapi::ApiSession& session_;
    ProxySignInPrompt* signInPrompt_;
    QTimer next_;
    Projectapi::PackedTexts ids_;
    std::size_t marked_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool running_ = false;
    bool requesting_ = false;
    bool stopAsked_ = false;
};
