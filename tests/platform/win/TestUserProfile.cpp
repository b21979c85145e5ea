#include "platform/TestUserProfile.h"

#include <windows.h>
#include <QProcess>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

HKEY g_scratchKey = nullptr;
std::wstring g_scratchPath;

} // namespace

// HKEY_CURRENT_USER is redirected to a scratch key for this process, so the settings and
// the Run key that the tests write never reach the user's real ones.
// Each profile has a scratch key of its own, so test programs may run side by side.
TestUserProfile::TestUserProfile() {
    const std::string unique = std::to_string(std::random_device{}());
    folder_ = fs::temp_directory_path() / ("taskvale-platform-" + unique);
    fs::create_directories(folder_);
    g_scratchPath = L"Software\\Brevant\\TaskvalePlatformTests-" + std::wstring(unique.begin(), unique.end());
    if (RegCreateKeyExW(HKEY_CURRENT_USER, g_scratchPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &g_scratchKey, nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, g_scratchKey) != ERROR_SUCCESS)
        throw std::runtime_error("cannot redirect HKEY_CURRENT_USER");
}

TestUserProfile::~TestUserProfile() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(g_scratchKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, g_scratchPath.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, g_scratchPath.c_str());
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void SetTestEnvironmentVariable(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

void WriteTestFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

std::string ReadTestFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Under Wine the helpers end with the prefix's server, which the run stops at its end.
void EndWithTheTest(QProcess&) {}
