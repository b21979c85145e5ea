#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

// The permission bits of a file or folder; a missing one fails the test.
inline mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}
