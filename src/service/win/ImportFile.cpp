/*
 * Opens a disk file for sequential reading, sharing it with other readers only. Its size, write
 * time, volume and file index are taken from the handle as the identity that ChangedSinceOpened
 * compares later. The handle is kept as an integer in handle_ and closed by the destructor.
 */
#include "ImportFile.h"

#include "ServiceError.h"

#include <windows.h>

#include <string>

namespace Projectapi {

namespace {

// The first call only measures. With an explicit length no terminating null is counted, and an
// empty text gives an empty result.
std::wstring Wide(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

template <typename Identity> bool IdentityOf(HANDLE file, Identity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        return false;
    // The high half is widened first, as shifting a 32-bit value by 32 is undefined.
    const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    const std::uint64_t written =
        join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    // File times count steps of 100 nanoseconds: 25,000,000 of them become 2 seconds and
    // 500,000,000 nanoseconds.
    identity = {join(info.nFileSizeHigh, info.nFileSizeLow), static_cast<std::int64_t>(written / 10'000'000),
                static_cast<std::int64_t>(written % 10'000'000) * 100, info.dwVolumeSerialNumber,
                join(info.nFileIndexHigh, info.nFileIndexLow)};
    return true;
}

} // namespace

ImportFile::ImportFile(const std::string& path) : path_(path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    // A device or a pipe opens as well, and reading it would wait for input: only a file on a
    // disk is imported.
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) ||
        !IdentityOf(file, opened_)) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        throw ServiceError(FailureKind::EFOpenError, UnableToOpenMessage(path));
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

ImportFile::~ImportFile() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string ImportFile::Name() const {
    // The colon covers a path relative to a drive: "C:a.xml" gives "a.xml".
    const auto separator = path_.find_last_of("\\/:");
    return separator == std::string::npos ? path_ : path_.substr(separator + 1);
}

// Writers are kept out while the file is open, so only its own handle is asked.
bool ImportFile::ChangedSinceOpened() const {
    Identity now;
    return !IdentityOf(reinterpret_cast<HANDLE>(handle_), now) || now != opened_;
}

std::size_t ImportFile::Read(char* data, std::size_t size) {
    DWORD count = 0;
    // ReadFile takes a 32-bit count, so a larger request is cut to 0x40000000 bytes (1 GiB);
    // callers must accept fewer bytes than they asked for.
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), data, wanted, &count, nullptr))
        throw ServiceError(FailureKind::EReadError, "Unable to read file \"" + path_ + "\"");
    return count;
}

} // namespace Projectapi
