#pragma once

#include <fstream>
#include <string>

// A field of /proc/self/status, in bytes: "VmRSS" for what is resident now, "VmHWM" for the
// peak since the start or since the peak was reset (writing "5" to /proc/self/clear_refs).
inline long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

// What is resident now, in KiB.
inline long ResidentKiB() {
    return static_cast<long>(StatusBytes("VmRSS") / 1024);
}
