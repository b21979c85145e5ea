#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Waits for the record that ArgRecorder writes (its arguments, each followed by a NUL
// byte); the deadline only ends a hung test. The record appears by a rename, and on
// Windows the renamed file cannot be opened until the renaming handle is closed, so a
// failed open is tried again.
inline std::optional<std::vector<std::string>> AwaitRecordedArguments(const std::filesystem::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::ifstream in(record, std::ios::binary);
        if (in) {
            std::ostringstream content;
            content << in.rdbuf();
            const std::string text = content.str();
            std::vector<std::string> arguments;
            for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
                 start = end + 1)
                arguments.push_back(text.substr(start, end - start));
            return arguments;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
