#include "BoundedSignInConversation.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace Projectapi {

namespace {

using Clock = std::chrono::steady_clock;

// Trivially destroyed, so that a step still running when the program ends finds it intact.
std::atomic<int> pendingSteps{0};

// Shared between the request and the thread of a step, whichever ends last; the conversation
// goes with the last of them.
struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
    std::unique_ptr<SignInConversation> conversation;
    std::string token;
    std::optional<SignInError> error;
    bool finished = false;
};

class BoundedConversation final : public SignInConversation {
public:
    explicit BoundedConversation(Clock::time_point deadline)
        : deadline_(deadline), shared_(std::make_shared<Shared>()) {}

    // Runs `step` on a thread of its own and waits for it until the deadline.
    void Run(std::function<std::string(Shared&)> step) {
        if (pendingSteps.fetch_add(1) >= kMaxPendingSignInSteps) {
            pendingSteps.fetch_sub(1);
            throw SignInError(SignInError::Cause::Unfinished,
                              "earlier sign-ins still wait for the security library");
        }
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->running = true;
            shared_->error.reset();
        }
        try {
            std::thread([shared = shared_, step = std::move(step)] {
                std::string token;
                std::optional<SignInError> error;
                try {
                    token = step(*shared);
                } catch (const SignInError& failure) {
                    error = failure;
                } catch (const std::exception& failure) {
                    error = SignInError(SignInError::Cause::Failed, failure.what());
                }
                {
                    const std::lock_guard lock(shared->mutex);
                    Wipe(shared->token);
                    shared->token = std::move(token);
                    shared->error = std::move(error);
                    shared->finished = shared->conversation && shared->conversation->Finished();
                    shared->running = false;
                }
                shared->done.notify_all();
                pendingSteps.fetch_sub(1);
            }).detach();
        } catch (const std::system_error&) {
            pendingSteps.fetch_sub(1);
            throw SignInError(SignInError::Cause::Failed, "no thread for the sign-in");
        }
        std::unique_lock lock(shared_->mutex);
        if (!shared_->done.wait_until(lock, deadline_, [&] { return !shared_->running; }))
            throw SignInError(SignInError::Cause::Unfinished,
                              "the security library did not finish it in time, as when no Kerberos "
                              "server (KDC) answers");
        if (shared_->error)
            throw *shared_->error;
    }

    std::string First() override { return Take(); }

    std::string Next(const std::string& challenge) override {
        Run([challenge](Shared& shared) { return shared.conversation->Next(challenge); });
        return Take();
    }

    bool Finished() const override {
        const std::lock_guard lock(shared_->mutex);
        return shared_->finished;
    }

private:
    std::string Take() {
        const std::lock_guard lock(shared_->mutex);
        return std::exchange(shared_->token, {});
    }

    Clock::time_point deadline_;
    std::shared_ptr<Shared> shared_;
};

} // namespace

std::unique_ptr<SignInConversation> StartBoundedSignIn(Clock::time_point deadline, ProxyScheme scheme,
                                                       const std::string& host,
                                                       const ProxyCredentials* identity,
                                                       bool ntlmInsideNegotiate) {
    auto bounded = std::make_unique<BoundedConversation>(deadline);
    std::optional<ProxyCredentials> copy;
    if (identity)
        copy = *identity;
    bounded->Run([scheme, host, copy = std::move(copy), ntlmInsideNegotiate](Shared& shared) {
        auto conversation = StartSignIn(scheme, host, copy ? &*copy : nullptr, ntlmInsideNegotiate);
        std::string token = conversation->First();
        const std::lock_guard lock(shared.mutex);
        shared.conversation = std::move(conversation);
        return token;
    });
    return bounded;
}

} // namespace Projectapi
