#include "forms/MarkReadRun.h"

#include "forms/FailureReport.h"
#include "forms/ProxySignInPrompt.h"
#include "service/ApiSession.h"
#include "service/Projectapi.h"

namespace {

bool KeyRefused(int status) {
    return status == 401 || status == 403;
}

} // namespace

MarkReadRun::MarkReadRun(platform::Desktop& desktop, Projectapi::ApiSession& session,
                         ProxySignInPrompt* signInPrompt)
    : desktop_(desktop), session_(session), signInPrompt_(signInPrompt) {
    next_.setSingleShot(true);
    // A timer of no interval fires once the events that wait (input, painting) have been handled.
    next_.setInterval(0);
    QObject::connect(&next_, &QTimer::timeout, &next_, [this] { Step(); });
}

void MarkReadRun::Start(Projectapi::PackedTexts ids) {
    if (running_ || ids.empty())
        return;
    ids_ = std::move(ids);
    marked_ = 0;
    stopAsked_ = false;
    running_ = true;
    deadline_ = std::chrono::steady_clock::now() + bound;
    Step();
}

void MarkReadRun::Add(std::string_view id) {
    if (running_)
        ids_.Add(id);
}

void MarkReadRun::Stop() {
    if (!running_)
        return;
    stopAsked_ = true;
    // Between two requests nothing is under way: the run ends now.
    if (!requesting_) {
        next_.stop();
        Finish(End::Stopped);
    }
}

void MarkReadRun::Step() {
    if (stopAsked_) {
        Finish(End::Stopped);
        return;
    }
    if (marked_ > 0 && std::chrono::steady_clock::now() >= deadline_) {
        Finish(End::TimeUp);
        return;
    }
    const std::string id(ids_[marked_]);
    // A prompt or a report lets the message loop run, and "Schließen" may come meanwhile.
    requesting_ = true;
    const auto reply =
        RequestSigningIn(session_, signInPrompt_, [&] { return Projectapi::ApiMarkRead(session_, id); });
    const bool goOn = ShowFailure(desktop_, reply.failure);
    requesting_ = false;
    if (reply.failure) {
        Finish(End::Failed, id, goOn);
        return;
    }
    if (KeyRefused(reply.status)) {
        Finish(End::KeyRefused, id);
        return;
    }
    ++marked_;
    if (OnProgress)
        OnProgress(marked_, ids_.size());
    if (marked_ == ids_.size())
        Finish(End::Done);
    else if (stopAsked_)
        Finish(End::Stopped);
    else
        next_.start();
}

void MarkReadRun::Finish(End end, std::string stoppedAt, bool goOn) {
    running_ = false;
    stopAsked_ = false;
    const Outcome outcome{end, marked_, ids_.size(), std::move(stoppedAt), goOn};
    // The ids go: a list near its bound holds a few MiB of them.
    ids_ = {};
    if (OnFinished)
        OnFinished(outcome);
}
