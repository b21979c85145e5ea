// Requests as whole processes against the local TLS test server, beside curl making the same
// request to the same server: a notifications request, directly, through squid, and through squid
// signing in with Kerberos (a KDC of its own, the ticket of kinit; curl --proxy-negotiate -U :),
// and the upload of a large
// file (BENCH_UPLOAD_MIB, default 1024) with its peak resident memory. Prints figures only.
#include "support/KerberosRealm.h"
#include "support/SquidProxy.h"
#include "support/TlsTestServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Spawn hands this environment to each child, so a setenv or unsetenv made here takes effect for
// the processes started after it.
extern char** environ;

namespace {

const std::string kKey = "BenchKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU";

// What one child process cost. A status of -1 means that it did not end by exiting, for example
// because a signal killed it.
struct Run {
    double seconds = 0;
    // Linux reports ru_maxrss in KiB, so the value is stored unconverted and divided by 1024 only
    // for printing.
    long peakKiB = 0;
    double cpuSeconds = 0;
    int status = -1;
};

// Runs a command to its end and measures it from outside, so the time includes process start,
// library loading and exit. The first element must be a full path, because posix_spawn does not
// search PATH. If the process cannot be started, the whole benchmark exits with 1.
Run Spawn(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    // The pointers refer into the strings of `command`, which outlive the call. The const_cast is
    // there only because posix_spawn takes char* elements.
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded. Standard error stays inherited, so a child's error
    // messages still show up between the figures.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child. getrusage with RUSAGE_CHILDREN would add up the
    // CPU time of all children so far and keep the largest peak among them.
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    // User and system time together, with the microseconds scaled to seconds: 1 s and 250000 us
    // give 1.25. On several cores this can exceed the elapsed time.
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Sorts its own copy, so the caller's values keep their order. With an even count it takes the
// upper of the two middle values: for 30 runs that is index 15, the 16th smallest. The list must
// not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The notifications request as a whole process, ours beside curl; through the proxy at
// `proxyAddress` when given, which both then find in https_proxy, curl with `curlOptions`.
void CompareNotificationRequests(TlsTestServer& server, const std::string& proxyAddress, const char* how = "",
                                 const std::vector<std::string>& curlOptions = {}) {
    const std::string body =
        R"({"data":[{"id":7,"updated_at":"2024-01-02 10:00:00","data":{"message":"Hallo",)"
        R"("link":"https://harbolt.example/p/7","user":{"name":"Anna"}}}]})";
    server.RespondWith([body](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    });
    if (!proxyAddress.empty())
        setenv("https_proxy", proxyAddress.c_str(), 1);
    const std::string url = server.BaseAddress() + "/api/v1/user/notification?api_token=" + kKey;
    const std::vector<std::string> ours = {SERVICE_BENCH_CLIENT, "notifications", kKey};
    std::vector<std::string> curl = {"/usr/bin/curl", "-s",       "-o",           "/dev/null",
                                     "--fail",        "--cacert", server.CaFile()};
    curl.insert(curl.end(), curlOptions.begin(), curlOptions.end());
    curl.push_back(url);
    constexpr int kRounds = 30;
    std::vector<double> oursMs, curlMs;
    for (int i = 0; i < kRounds; ++i) {
        const Run a = Spawn(ours);
        const Run b = Spawn(curl);
        if (a.status != 0 || b.status != 0) {
            std::printf("notifications request: a run failed (ours %d, curl %d)\n", a.status, b.status);
            std::exit(1);
        }
        oursMs.push_back(a.seconds * 1000);
        curlMs.push_back(b.seconds * 1000);
    }
    unsetenv("https_proxy");
    std::printf("notifications request%s%s, whole process, median of %d:\n",
                proxyAddress.empty() ? "" : " through squid", how, kRounds);
    std::printf("  ApiGetNotifications  %7.2f ms\n", Median(oursMs));
    std::printf("  curl                 %7.2f ms\n", Median(curlMs));
    std::printf("  ratio ours/curl      %7.2f\n", Median(oursMs) / Median(curlMs));
}

// Writes a file of `mib` MiB into the temporary folder and returns its path, or an empty path when
// space is short, which makes CompareUploads skip the upload. The caller removes the file.
std::filesystem::path MakeUploadFile(std::uintmax_t mib) {
    const auto folder = std::filesystem::temp_directory_path();
    const auto space = std::filesystem::space(folder);
    // Asks for 512 MiB beyond the file itself, so the default of 1024 MiB needs 1536 MiB free.
    if (space.available < (mib + 512) * 1024 * 1024) {
        std::printf("upload: only %ju MiB free in %s, need %ju MiB; skipped\n", space.available >> 20,
                    folder.c_str(), mib + 512);
        return {};
    }
    // The process id keeps two benchmarks running at the same time from writing to the same file.
    const auto path = folder / ("taskvale-bench-upload-" + std::to_string(getpid()) + ".bin");
    std::vector<char> block(1024 * 1024);
    std::uint32_t state = 12345;
    // A linear congruential generator, whose unsigned arithmetic wraps by definition. The top byte
    // is used because the low bits of such a generator repeat after short periods. The fixed seed
    // gives the same content on every run.
    for (auto& byte : block)
        byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    std::ofstream out(path, std::ios::binary);
    for (std::uintmax_t i = 0; i < mib; ++i) {
        // Changing the first byte makes neighbouring blocks differ without filling a whole block
        // again. The value wraps after 256 blocks, so block 256 equals block 0.
        block[0] = static_cast<char>(i);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return path;
}

// Sends the same file once with each contender, one after the other, and prints a single run for
// each rather than a median.
void CompareUploads(TlsTestServer& server) {
    const char* configured = std::getenv("BENCH_UPLOAD_MIB");
    const std::uintmax_t mib = configured ? std::strtoumax(configured, nullptr, 10) : 1024;
    const auto path = MakeUploadFile(mib);
    if (path.empty())
        return;
    // Only the count from BodyBytes is read below, so there is no use for the uploaded content
    // itself.
    server.KeepBodies(false);
    server.RespondWith([](const std::string&) {
        const std::string body = R"({"company_id":3,"links":{"web":{"self":"https://harbolt.example/p/9"}}})";
        return "HTTP/1.1 201 Created\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    });
    const std::string url =
        server.BaseAddress() +
        "/api/v1/project/import/store?company_id=3&file_type=VELTA.prime&api_token=" + kKey;
    const std::vector<std::string> ours = {SERVICE_BENCH_CLIENT, "upload", kKey, "3", path.string()};
    // "Expect:" keeps curl from waiting a second for a "100 Continue" that the server never sends.
    const std::vector<std::string> curlBase = {"/usr/bin/curl",
                                               "-s",
                                               "-o",
                                               "/dev/null",
                                               "--fail",
                                               "--cacert",
                                               server.CaFile(),
                                               "-H",
                                               "Expect:",
                                               "-H",
                                               "Content-Type: application/octet-stream"};
    struct Contender {
        std::string name;
        std::vector<std::string> command;
    };
    // Our client has to stay first: the ratios at the end divide rates[0] by the rate of each
    // later entry.
    std::vector<Contender> contenders = {{"ApiUploadFile", ours}};
    // curl reads a --data-binary file into memory whole and refuses one of 1 GiB or more; -T
    // streams it from disk as ApiUploadFile does.
    if (mib < 1024) {
        contenders.push_back({"curl --data-binary", curlBase});
        contenders.back().command.insert(contenders.back().command.end(),
                                         {"--data-binary", "@" + path.string(), url});
    }
    contenders.push_back({"curl -T (streaming)", curlBase});
    // -T alone would make curl send a PUT; -X POST keeps the method the same as in the other curl
    // run.
    contenders.back().command.insert(contenders.back().command.end(),
                                     {"-X", "POST", "-T", path.string(), url});

    const double bytes = static_cast<double>(mib) * 1024 * 1024;
    std::printf("upload of %ju MiB from a file on disk, whole process:\n", mib);
    std::vector<double> rates;
    for (const auto& contender : contenders) {
        // BodyBytes keeps counting across the contenders, so the difference gives what the server
        // received from this one.
        const auto before = server.BodyBytes();
        const Run run = Spawn(contender.command);
        const auto received = server.BodyBytes() - before;
        // 1024 MiB in 2 s give 512 MiB/s. A run that exited with an error is entered as 0,
        // whatever time it took.
        rates.push_back(run.status == 0 ? bytes / run.seconds / (1024 * 1024) : 0);
        std::printf("  %-20s %6.2f s  %6.1f MiB/s  CPU %5.2f s  peak RSS %6.1f MiB  (exit %d, server got %ju "
                    "bytes)\n",
                    contender.name.c_str(), run.seconds, rates.back(), run.cpuSeconds, run.peakKiB / 1024.0,
                    run.status, static_cast<std::uintmax_t>(received));
    }
    for (std::size_t i = 1; i < contenders.size(); ++i)
        std::printf("  throughput ours/%-20s %5.2f\n", contenders[i].name.c_str(), rates[0] / rates[i]);
    std::filesystem::remove(path);
}

} // namespace

int main() {
    TlsTestServer server;
    setenv("TASKVALE_SERVICE_URL", server.BaseAddress().c_str(), 1);
    CompareNotificationRequests(server, "");
    {
        const SquidProxy proxy(server.Port());
        CompareNotificationRequests(server, proxy.Address());
    }
    {
        KerberosRealm realm;
        realm.AddUser("eva", "bench-Passw0rd");
        const std::string keytab = realm.AddService("HTTP/localhost");
        const SquidProxy proxy(server.Port(),
                               "auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth -k " +
                                   keytab + " -s HTTP/localhost@" + KerberosRealm::kRealm +
                                   "\nauth_param negotiate children 2 startup=2 idle=2\n"
                                   "auth_param negotiate keep_alive on");
        if (!realm.Kinit("eva", "bench-Passw0rd")) {
            std::printf("Kerberos: kinit failed; skipped\n");
        } else {
            CompareNotificationRequests(server, "http://localhost:" + std::to_string(proxy.Port()),
                                        ", signing in with Kerberos", {"--proxy-negotiate", "-U", ":"});
        }
    }
    CompareUploads(server);
}
