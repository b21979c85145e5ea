/*
 * Deletes a file only after proving that it is a separate file with the same content as another.
 * Both files are opened once, and the checks run from cheap to costly: file type and attributes,
 * identity, size, then every byte. The deletion goes through the handle that was compared, so
 * swapping the path in between cannot redirect it.
 */
#include "platform/IdenticalCopy.h"

#include "platform/win/WideText.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

constexpr DWORD kPiece = 256 * 1024;

// CreateFileW reports failure as INVALID_HANDLE_VALUE, which a unique_ptr would take for a valid
// handle, hence the change to null. Sharing deletion lets the second open succeed even when both
// paths name one file, whose first handle already holds DELETE access.
OwnedHandle Open(const std::string& path, DWORD access, DWORD flags) {
    const HANDLE handle =
        CreateFileW(win::Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Reads both files in step from their current positions, which are the start for freshly opened
// handles. Two files of 600 KiB take pieces of 256, 256 and 88 KiB, then a read of 0 that marks
// the end. A read error counts as a difference.
bool SameBytes(HANDLE first, HANDLE second) {
    std::vector<char> one(kPiece), other(kPiece);
    for (;;) {
        DWORD gotOne = 0, gotOther = 0;
        if (!ReadFile(first, one.data(), kPiece, &gotOne, nullptr) ||
            !ReadFile(second, other.data(), kPiece, &gotOther, nullptr) || gotOne != gotOther ||
            std::memcmp(one.data(), other.data(), gotOne) != 0)
            return false;
        if (gotOne == 0)
            return true;
    }
}

} // namespace

bool DeleteIdenticalCopy(const std::string& path, const std::string& original) {
    // A link or junction in its place is opened as itself, never followed; the handle that
    // compared is the one that deletes.
    const OwnedHandle copy =
        Open(path, GENERIC_READ | DELETE, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN);
    const OwnedHandle source = Open(original, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN);
    BY_HANDLE_FILE_INFORMATION copyInfo{}, sourceInfo{};
    if (!copy || !source || GetFileType(copy.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(copy.get(), &copyInfo) ||
        !GetFileInformationByHandle(source.get(), &sourceInfo) ||
        (copyInfo.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    // Two paths, or two hard links, can lead to one file, which would match itself byte for byte;
    // volume serial and file index reveal that.
    const bool sameFile = copyInfo.dwVolumeSerialNumber == sourceInfo.dwVolumeSerialNumber &&
                          copyInfo.nFileIndexHigh == sourceInfo.nFileIndexHigh &&
                          copyInfo.nFileIndexLow == sourceInfo.nFileIndexLow;
    if (sameFile || copyInfo.nFileSizeHigh != sourceInfo.nFileSizeHigh ||
        copyInfo.nFileSizeLow != sourceInfo.nFileSizeLow || !SameBytes(copy.get(), source.get()))
        return false;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // This only marks the file; it disappears when its last handle closes, normally as copy goes
    // out of scope on return. A refusal, such as for a read-only file, gives false.
    return SetFileInformationByHandle(copy.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

} // namespace platform
