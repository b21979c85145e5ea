#pragma once

#include "SandboxService.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace sandbox {

// The sandbox over HTTPS on 127.0.0.1: one request per connection, closed after the answer,
// as the program's client expects.
class SandboxServer {
public:
    // Makes fresh certificates, writes the authority's certificate into folder and binds to
    // port (0: a free one). Uploads are kept in folder/uploads.
    SandboxServer(const std::filesystem::path& folder, std::string apiKey, unsigned short port = 0);
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    unsigned short Port() const;
    // "https://localhost:port", the address to give the program.
    std::string BaseAddress() const;
    const std::filesystem::path& AuthorityFile() const;
    SandboxService& Service();

    // Serves on the calling thread until Stop(), or until SIGINT or SIGTERM when
    // stopOnSignals is set.
    void Run(bool stopOnSignals = false);
    // Serves on a thread of its own; the destructor stops it.
    void Start();
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::thread thread_;
};

} // namespace sandbox
