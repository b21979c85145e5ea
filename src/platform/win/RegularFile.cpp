#include "platform/RegularFile.h"

#include "platform/win/WideText.h"

#include <windows.h>

#include <memory>

namespace platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

} // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxSize) {
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a device or a pipe does,
    // and would wait for input, so only a file on a disk is read.
    const HANDLE opened = CreateFileW(win::Wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const OwnedHandle file(opened);
    LARGE_INTEGER size{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > maxSize)
        return std::nullopt;
    std::string contents(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t got = 0;
    while (got < contents.size()) {
        DWORD count = 0;
        if (!ReadFile(file.get(), contents.data() + got, static_cast<DWORD>(contents.size() - got), &count,
                      nullptr))
            return std::nullopt;
        if (count == 0)
            break;
        got += count;
    }
    contents.resize(got);
    return contents;
}

} // namespace platform
