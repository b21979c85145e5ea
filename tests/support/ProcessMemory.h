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

// Starts a measurement of peak memory: the peak is reset to what is resident now, which comes
// back for PeakGrowthSince.
inline long long ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS");
}

// How far the peak has risen above `resident` since ResetPeak gave it.
inline long long PeakGrowthSince(long long resident) {
    return StatusBytes("VmHWM") - resident;
}

// AddressSanitizer keeps freed memory in quarantine and shadows what is used, so resident memory
// there measures its allocator, not the program's reading and sending.
#if defined(__SANITIZE_ADDRESS__)
#define TASKVALE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TASKVALE_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef TASKVALE_ADDRESS_SANITIZER
inline constexpr bool kResidentMemoryMeasurable = false;
#else
inline constexpr bool kResidentMemoryMeasurable = true;
#endif
