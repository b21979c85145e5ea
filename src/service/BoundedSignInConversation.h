#pragma once

#include "SignInConversation.h"

#include <chrono>
#include <memory>

namespace Projectapi {

// A sign-in whose every step runs on a thread of its own, so that the request can leave a step
// that the security library holds: Kerberos waits for its servers (KDCs) as long as its own
// configuration says, a minute and more when they take connections and never answer, and no
// option of the library's bounds it. At `deadline` a step that has not finished throws
// SignInError (Unfinished); its thread, left behind, ends when the library gives up and then
// releases what it holds. It holds copies: the host, the identity, the challenge.
//
// Steps left behind hold a thread each; while this many run, a further sign-in fails at once.
inline constexpr int kMaxPendingSignInSteps = 4;

std::unique_ptr<SignInConversation> StartBoundedSignIn(std::chrono::steady_clock::time_point deadline,
                                                       ProxyScheme scheme, const std::string& host,
                                                       const ProxyCredentials* identity,
                                                       bool ntlmInsideNegotiate);

} // namespace Projectapi
