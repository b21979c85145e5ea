#pragma once

#include "support/TiedProcess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Debian's squid on 127.0.0.1 for tests and benchmarks, with a configuration made at construction:
// CONNECT only to `servicePort` (403 for any other), no disk cache, and its own port, pid file,
// logs and shared-memory name in a temporary folder, so that it meets no other squid. Started as
// root, squid works as the user "proxy", who then owns the folder. Stopped and removed with the
// object; stopped with the test, however it ends.
class SquidProxy {
public:
    struct User {
        std::string name;
        std::string password;
    };
    enum class Login {
        None,    // every client from 127.0.0.1 may connect
        Basic,   // one of `users`, checked by basic_ncsa_auth against a password file
        Windows, // NTLM only, through ntlm_fake_auth, whose challenge strict clients refuse
        Helpers, // the "auth_param" lines given: Negotiate, NTLM or both, with their helpers
    };

    explicit SquidProxy(unsigned short servicePort, Login login = Login::None, std::vector<User> users = {});
    // A proxy that signs users in with the helpers that `authParams` ("auth_param ..." lines)
    // name. The helpers work as squid's user and find the caller's environment.
    SquidProxy(unsigned short servicePort, const std::string& authParams);
    ~SquidProxy();
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    unsigned short Port() const { return port_; }
    std::string Address() const; // "http://127.0.0.1:PORT"
    // Waits, up to `within`, until `times` lines of the access log hold `text` (squid logs a
    // tunnel when it closes); returns the log as it then is.
    std::string AwaitLogged(const std::string& text, std::size_t times = 1,
                            std::chrono::seconds within = std::chrono::seconds(20)) const;
    std::string AccessLog() const;

    // The CONNECT lines of the access log that hold `text`.
    std::size_t Connects(const std::string& text) const;

private:
    void MakeFolder();
    void Launch(unsigned short servicePort, Login login, const std::string& authParams);
    bool Start(unsigned short port, const std::string& config);
    void Stop();

    std::string folder_;
    std::string name_; // squid's service name, which its shared memory carries
    unsigned short port_ = 0;
    std::unique_ptr<testsupport::TiedProcess> squid_;
};
