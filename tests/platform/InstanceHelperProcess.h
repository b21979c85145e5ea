#pragma once

#include "platform/TestUserProfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Deadlines that only end a hung test.
inline constexpr int kHungTestMs = 30000;

// The helper program (InstanceHelper.cpp) run as another process of the program, with the
// lines it prints collected as they come.
class InstanceHelperProcess {
public:
    explicit InstanceHelperProcess(const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        EndWithTheTest(process_);
        process_.start(QString::fromUtf8(TASKVALE_INSTANCE_HELPER), arguments);
    }
    ~InstanceHelperProcess() {
        if (process_.state() != QProcess::NotRunning)
            Kill();
    }
    InstanceHelperProcess(const InstanceHelperProcess&) = delete;
    InstanceHelperProcess& operator=(const InstanceHelperProcess&) = delete;

    // True once the helper has printed `line`.
    bool AwaitLine(const std::string& line) {
        const QDeadlineTimer deadline(kHungTestMs);
        for (;;) {
            Collect();
            if (Saw(line))
                return true;
            if (deadline.hasExpired() ||
                !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                Collect();
                return Saw(line);
            }
        }
    }
    // The exit status; -1 when it crashed, was killed or did not end in time.
    int AwaitExit() {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kHungTestMs))
            return -1;
        Collect();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    // SIGKILL on Linux, TerminateProcess on Windows: the helper gets no chance to clean up.
    void Kill() {
        process_.kill();
        process_.waitForFinished(kHungTestMs);
    }
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    bool Saw(const std::string& line) const {
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    qint64 ProcessId() const { return process_.processId(); }

private:
    void Collect() {
        partial_ += process_.readAllStandardOutput().toStdString();
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1)) {
            std::string line = partial_.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines_.push_back(line);
        }
    }

    QProcess process_;
    std::string partial_;
    std::vector<std::string> lines_;
};

// Runs the helper to its end; its exit status, -1 when it did not end normally.
inline int RunInstanceHelper(const QStringList& arguments) {
    InstanceHelperProcess helper(arguments);
    return helper.AwaitExit();
}

bool ProcessEventsUntil(const std::function<bool()>& done);

// The same while this process's message loop runs: for a helper whose request this process
// takes, which it answers from its message loop.
inline int RunInstanceHelperAnswered(const QStringList& arguments) {
    InstanceHelperProcess helper(arguments);
    ProcessEventsUntil([&] { return !helper.Running(); });
    return helper.AwaitExit();
}

// Runs this process's message loop until `done` (asked until it says true, never after);
// false when it never came.
inline bool ProcessEventsUntil(const std::function<bool()>& done) {
    bool reached = done();
    if (reached)
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if ((reached = done()))
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(kHungTestMs, &loop, &QEventLoop::quit);
    loop.exec();
    return reached;
}
