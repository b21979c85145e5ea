#pragma once

#include <filesystem>
#include <string>

class QProcess;

// Points this process's per-user settings, protection key, autostart list and (on Linux)
// runtime folder at a fresh private place, and its session bus at none, for the life of the
// object, so that tests never touch the real user's (nor the desktop's keyring). On Linux, processes started
// meanwhile inherit these places. Folder() is a scratch folder for the test's own files.
class TestUserProfile {
public:
    TestUserProfile();
    ~TestUserProfile();
    TestUserProfile(const TestUserProfile&) = delete;
    TestUserProfile& operator=(const TestUserProfile&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

void SetTestEnvironmentVariable(const std::string& name, const std::string& value);

// Writes `contents` to `path` as bytes, creating the folders on the way.
void WriteTestFile(const std::filesystem::path& path, const std::string& contents);
std::string ReadTestFile(const std::filesystem::path& path);

// Has the process, before it is started, end with the test however the test ends: on Linux the
// system kills it when the test's thread ends (PR_SET_PDEATHSIG), for a helper that holds the
// lock would otherwise wait for requests for ever.
void EndWithTheTest(QProcess& process);
