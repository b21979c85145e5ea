// Start-up's own cost: creating the main window runs the whole start-up sequence; the
// loading window's deliberate 100 ms pauses are recorded instead of slept, so what is
// timed is the program's own work. Two paths: a first start (settings page) and a start
// with a stored key (tray only). Also prints the resident memory once the windows exist.
#include "PollBenchWindow.h"
#include "support/ProcessMemory.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 20;

// Takes a copy because sorting reorders it. The list must not be empty; with 20 values the result
// is the one at index 10, the upper of the two middle ones.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Run {
    double milliseconds;
    int pauses;
};

Run StartOnce(const std::string& executablePath, platform::DataProtection& protection) {
    RecordingDesktop desktop;
    RecordingLauncher launcher;
    const ShellServices services = RecordingServices(protection, desktop, launcher, executablePath);
    const auto start = std::chrono::steady_clock::now();
    TrayProgram program(services);
    program.FormCreate();
    program.FormTrayIcon().show();
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<int>(desktop.pauses.size())};
}

void Measure(const char* path, const std::string& executablePath, platform::DataProtection& protection) {
    std::vector<double> times;
    int pauses = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Run run = StartOnce(executablePath, protection);
        times.push_back(run.milliseconds);
        // Overwritten in each round: the printed count is that of the last one.
        pauses = run.pauses;
    }
    std::printf("start-up, %-28s own work median %6.1f ms, min %6.1f ms (plus %d x 100 ms of pauses)\n", path,
                Median(times), *std::min_element(times.begin(), times.end()), pauses);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TempFolder home;
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    const std::string executablePath = (home / "taskvale-zaza").string();
    WriteFile(executablePath, "");

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const long before = ResidentKiB();
    auto protection = platform::CreateUserDataProtection();

    Measure("first start (settings page):", executablePath, *protection);
    {
        auto store =
            platform::OpenSettingsStore(platform::RootKey::CurrentUser, platform::StoreAccess::Write);
        store->OpenKey(SettingsKeeper::kSettingsKey, true);
        store->WriteBinary(
            "API-Key",
            protection->Protect("BenchKey0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH", "API-Key"));
        store->WriteInteger("Tray_Interval", 5);
    }
    Measure("stored key (tray only):", executablePath, *protection);

    RecordingDesktop desktop;
    RecordingLauncher launcher;
    TrayProgram program(RecordingServices(*protection, desktop, launcher, executablePath));
    program.FormCreate();
    program.FormTrayIcon().show();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    std::printf("resident memory: %ld KiB with the application object, %ld KiB with the main window "
                "in the tray (offscreen)\n",
                before, ResidentKiB());
    return 0;
}
