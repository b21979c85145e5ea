#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// A FIFO in a file's place, for code that must never wait on one. Code that opens it without
// blocking is done with it at once. Code that blocks in open() is found still waiting after
// a grace period: the FIFO's writing end is then opened, `offered` written and the end closed
// again, so that the code goes on (reading `offered` if it reads) and the test fails on
// HadToUnblock() and on what the code made of `offered`, instead of hanging the suite.
// For code that opens the FIFO to write, the reading end is opened after the grace period
// instead and held; what the code then writes makes HadToUnblock() true.
class FifoUnblocker {
public:
    enum class CodeOpens { ForReading, ForWriting };

    FifoUnblocker(std::filesystem::path path, std::string offered, CodeOpens opens = CodeOpens::ForReading)
        : path_(std::move(path)), offered_(std::move(offered)), opens_(opens) {
        if (mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + path_.string());
        thread_ = std::thread([this] { opens_ == CodeOpens::ForReading ? Run() : RunReader(); });
    }
    ~FifoUnblocker() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    bool HadToUnblock() const { return unblocked_; }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        if (stopped_.wait_for(lock, std::chrono::seconds(2), [this] { return stop_; }))
            return;
        while (!stop_) {
            lock.unlock();
            // Succeeds only while a reader holds the FIFO open, or waits in open(); whatever
            // took the FIFO's name since is left as it is.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat opened {};
            if (fd >= 0 && fstat(fd, &opened) == 0 && S_ISFIFO(opened.st_mode)) {
                unblocked_ = true;
                [[maybe_unused]] const ssize_t written = write(fd, offered_.data(), offered_.size());
            }
            if (fd >= 0)
                close(fd);
            lock.lock();
            stopped_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; });
        }
    }

    void RunReader() {
        std::unique_lock lock(mutex_);
        if (stopped_.wait_for(lock, std::chrono::seconds(2), [this] { return stop_; }))
            return;
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        const bool fifo = fd >= 0 && fstat(fd, &opened) == 0 && S_ISFIFO(opened.st_mode);
        while (fifo && !stop_) {
            lock.unlock();
            char buffer[4096];
            if (read(fd, buffer, sizeof buffer) > 0)
                unblocked_ = true;
            lock.lock();
            stopped_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; });
        }
        if (fd >= 0)
            close(fd);
    }

    std::filesystem::path path_;
    std::string offered_;
    CodeOpens opens_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::atomic<bool> unblocked_{false};
    std::thread thread_;
};
