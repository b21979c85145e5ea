#include "platform/OwnFile.h"

#include "platform/win/WideText.h"

#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A link or junction is opened as itself, never followed; a folder does not open without
// FILE_FLAG_BACKUP_SEMANTICS, and what opens is kept only when it is a plain file on a disk.
OwnFile::Opened Open(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                     std::intptr_t& handle, std::string& problem) {
    const std::wstring wide = win::Wide(path);
    const HANDLE opened =
        CreateFileW(wide.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            problem = "a folder";
            return OwnFile::Opened::NotAFileOfTheUser;
        }
        problem = win::SystemErrorText(error);
        return OwnFile::Opened::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool onDisk = GetFileType(opened) == FILE_TYPE_DISK;
    const bool asked = onDisk && GetFileInformationByHandle(opened, &info);
    if (!onDisk || !asked ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        info.nNumberOfLinks > 1) {
        problem = !onDisk                                              ? "a device"
                  : !asked                                             ? win::SystemErrorText(GetLastError())
                  : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "a folder"
                  : info.nNumberOfLinks > 1 ? "a file with more than one name (a hard link)"
                                            : "a link or junction";
        CloseHandle(opened);
        return asked || !onDisk ? OwnFile::Opened::NotAFileOfTheUser : OwnFile::Opened::Failed;
    }
    handle = reinterpret_cast<std::intptr_t>(opened);
    return OwnFile::Opened::Yes;
}

} // namespace

OwnFile::~OwnFile() {
    Close();
}

void OwnFile::Close() {
    if (IsOpen())
        CloseHandle(AsHandle(handle_));
    handle_ = kClosed;
}

OwnFile::Opened OwnFile::OpenForAppending(const std::string& path, std::string& problem) {
    Close();
    // An import run appends beside the tray program, the export reads, and the rotation renames
    // while it is open.
    return Open(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS,
                handle_, problem);
}

OwnFile::Opened OwnFile::OpenForReading(const std::string& path, std::string& problem) {
    Close();
    return Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                handle_, problem);
}

std::uintmax_t OwnFile::Size() const {
    LARGE_INTEGER size{};
    if (!IsOpen() || !GetFileSizeEx(AsHandle(handle_), &size) || size.QuadPart < 0)
        return 0;
    return static_cast<std::uintmax_t>(size.QuadPart);
}

bool OwnFile::Append(std::string_view bytes) {
    while (IsOpen() && !bytes.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(AsHandle(handle_), bytes.data(), piece, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return IsOpen();
}

std::optional<std::string> OwnFile::ReadUpTo(std::uintmax_t limit) {
    if (!IsOpen())
        return std::nullopt;
    std::string contents;
    char buffer[65536];
    while (contents.size() < limit) {
        DWORD got = 0;
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::uintmax_t>(sizeof buffer, limit - contents.size()));
        if (!ReadFile(AsHandle(handle_), buffer, wanted, &got, nullptr))
            return std::nullopt;
        if (got == 0)
            break;
        contents.append(buffer, got);
    }
    return contents;
}

std::optional<std::string> SetAside(const std::string& path) {
    const std::wstring from = win::Wide(path);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string aside =
            path + ".set-aside" + (attempt == 0 ? std::string() : "." + std::to_string(attempt));
        // A link is moved as itself; an older file of that name stays.
        if (MoveFileExW(from.c_str(), win::Wide(aside).c_str(), 0))
            return aside;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace platform
