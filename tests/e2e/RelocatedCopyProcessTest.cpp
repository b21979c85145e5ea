/*
 * Moves an executable whose name carries the key to a key-free name, finds the running copy, and
 * checks its command line and that the old file disappears. The started program inherits this
 * process's environment, so the variables have to be set before the move; ScopedEnvironment puts
 * them back when the test ends. Both waits poll, since the copy works in a process of its own.
 */
#include "platform/ProcessLauncher.h"
#include "shell/ExecutableRelocation.h"
#include "support/RunningProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kKey = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";

// Sets variables of this process, which the started program inherits, for one test.
class ScopedEnvironment {
public:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The value is copied before setenv, which may overwrite what getenv's pointer refers to;
        // nullopt keeps "not set" apart from "set to empty".
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        // Backwards, so that a name set twice ends with its first value: for A going 1, 2, 3 the
        // saved values 1 and 2 are restored as 2, then 1.
        for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) {
            if (entry->second)
                setenv(entry->first.c_str(), entry->second->c_str(), 1);
            else
                unsetenv(entry->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the time is looked at, so it runs at least once, even with a
    // limit of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// The copy runs for as long as the user's session, and every local user may read its
// command line: the old executable's path, which carries the key, must not be there.
TEST(RelocatedCopyProcess, KeyIsNotInItsCommandLineAndTheOldFileStillGoes) {
    TempFolder folder;
    const fs::path named = folder / "Programme" / ("Taskvale-Setup" + kKey);
    const fs::path keyFree = folder / "Programme" / "Taskvale-Setup";
    fs::create_directories(named.parent_path());
    fs::copy_file(TASKVALE_EXECUTABLE, named);
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    ScopedEnvironment environment;
    environment.Set("HOME", (folder / "home").string());
    environment.Set("XDG_CONFIG_HOME", (folder / "home" / ".config").string());
    environment.Set("XDG_DATA_HOME", (folder / "home" / ".local" / "share").string());
    environment.Set("XDG_RUNTIME_DIR", (folder / "runtime").string());
    environment.Set("QT_QPA_PLATFORM", "offscreen");

    auto launcher = platform::CreateProcessLauncher();
    ASSERT_TRUE(relocation::MoveToKeyFreeName(named.string(), keyFree.string(), *launcher));
    std::optional<pid_t> copy;
    ASSERT_TRUE(WaitUntil([&] { return (copy = ProcessRunning(keyFree)).has_value(); }, 30s))
        << "the copy was not started";

    // The four bytes are the zero that ends the path, "-i" and its own zero; without the length
    // the literal would count as empty.
    EXPECT_EQ(CommandLineOf(*copy), keyFree.string() + std::string("\0-i\0", 4));
    // Twenty seconds after its start-up.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(named); }, 90s)) << "the old file is still there";
    kill(*copy, SIGKILL);
}

} // namespace
