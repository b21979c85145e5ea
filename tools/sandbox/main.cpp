// harbolt-sandbox: a local stand-in for the Harbolt service's four endpoints, for
// development and demonstrations of Taskvale-Zaza. It is not the service.
#include "SandboxServer.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

namespace {

void Usage() {
    std::cerr << "usage: harbolt-sandbox --folder DIR [--port N] [--api-key KEY]\n"
                 "  --folder DIR   where the throwaway CA certificate and the uploads are kept\n"
                 "  --port N       port on 127.0.0.1 (default 0: a free one, printed)\n"
                 "  --api-key KEY  the one key accepted as api_token (default: the 64-character demo key)\n"
                 "The key can also come from the environment variable HARBOLT_SANDBOX_API_KEY.\n";
}

// ISO 8601 in UTC, to the millisecond: 2024-05-02T09:30:12.345Z.
std::string Timestamp(std::chrono::system_clock::time_point at) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(milliseconds % 1000));
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    std::filesystem::path folder;
    unsigned long port = 0;
    const char* keyFromEnvironment = std::getenv("HARBOLT_SANDBOX_API_KEY");
    // A variable that is set but empty counts as not set. A later --api-key replaces either value.
    std::string apiKey =
        keyFromEnvironment && *keyFromEnvironment ? keyFromEnvironment : sandbox::SandboxService::kDemoApiKey;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            Usage();
            return 0;
        }
        // Every option other than help takes a value, so one standing last ends with the usage
        // text and code 2.
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--folder") {
            folder = value;
        } else if (option == "--port") {
            try {
                port = std::stoul(value);
            } catch (const std::exception&) {
                // Text that is no number gets a value just out of range, so the check below
                // rejects it with the same message.
                port = 65536;
            }
            if (port > 65535) {
                std::cerr << "harbolt-sandbox: not a port: " << value << "\n";
                return 2;
            }
        } else if (option == "--api-key") {
            apiKey = value;
        } else {
            Usage();
            return 2;
        }
    }
    // The folder has no default. An --api-key given as an empty string is refused here too.
    if (folder.empty() || apiKey.empty()) {
        Usage();
        return 2;
    }

    try {
        sandbox::SandboxServer server(folder, apiKey, static_cast<unsigned short>(port));
        // Set before Run starts serving, so the first request is logged as well. std::endl flushes
        // each line, so a script reading through a pipe gets it at once.
        server.Service().OnServed([](const sandbox::SandboxServed& served) {
            std::cout << "request " << Timestamp(served.at) << " " << served.method << " " << served.path
                      << " " << served.status << std::endl;
        });
        // Scripts read these lines; the last one says the sandbox is ready.
        std::cout << "Harbolt-Sandbox (lokaler Testdienst, nicht der Harbolt-Dienst)\n"
                  << "ca-certificate " << std::filesystem::absolute(server.AuthorityFile()).string() << "\n"
                  << "listening " << server.BaseAddress() << std::endl;
        // Blocks until SIGINT or SIGTERM, after which the program ends with 0; exceptions from
        // setup or serving end it with 1.
        server.Run(true);
    } catch (const std::exception& error) {
        std::cerr << "harbolt-sandbox: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
