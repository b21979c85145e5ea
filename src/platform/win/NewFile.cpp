#include "platform/NewFile.h"

#include "platform/win/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string UnusualSuffix(int attempt) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    char text[40];
    std::snprintf(text, sizeof text, ".%08lx%04x.tmp",
                  static_cast<unsigned long>(counter.LowPart ^ (GetCurrentProcessId() << 16)),
                  static_cast<unsigned>(attempt));
    return text;
}

// Renames the open file itself, so that what gets the name is what was written.
bool RenameOpenFile(HANDLE file, const std::wstring& target, bool replacing, DWORD& error) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replacing ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, target.c_str(), nameBytes);
    if (SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
        return true;
    error = GetLastError();
    return false;
}

bool NameTaken(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

} // namespace

NewFile::NewFile(std::string target) : target_(std::move(target)) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = target_ + UnusualSuffix(attempt);
        // CREATE_NEW fails on anything at the name, a link or junction included.
        const HANDLE file = CreateFileW(win::Wide(name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            temporary_ = name;
            handle_ = reinterpret_cast<std::intptr_t>(file);
            return;
        }
        const DWORD error = GetLastError();
        if (!NameTaken(error)) {
            failure_ = win::SystemErrorText(error);
            return;
        }
    }
    failure_ = win::SystemErrorText(ERROR_FILE_EXISTS);
}

NewFile::~NewFile() {
    Discard();
    if (IsOpen())
        CloseHandle(AsHandle(handle_));
}

void NewFile::Discard() {
    if (placed_ || !IsOpen())
        return;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(AsHandle(handle_), FileDispositionInfo, &dispose, sizeof dispose);
}

bool NewFile::Write(std::string_view bytes) {
    while (IsOpen() && !bytes.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(AsHandle(handle_), bytes.data(), piece, &written, nullptr) || written == 0) {
            failure_ = win::SystemErrorText(GetLastError());
            return false;
        }
        bytes.remove_prefix(written);
    }
    return IsOpen();
}

NewFile::Placing NewFile::PlaceWithoutReplacing() {
    return Place(false);
}

bool NewFile::PlaceReplacing() {
    return Place(true) == Placing::Placed;
}

NewFile::Placing NewFile::Place(bool replacing) {
    if (placed_)
        return Placing::Placed;
    if (!IsOpen())
        return Placing::Failed;
    const HANDLE file = AsHandle(handle_);
    if (!FlushFileBuffers(file)) {
        failure_ = win::SystemErrorText(GetLastError());
        return Placing::Failed;
    }
    DWORD error = 0;
    if (RenameOpenFile(file, win::Wide(target_), replacing, error)) {
        placed_ = true;
        return Placing::Placed;
    }
    if (NameTaken(error) || error == ERROR_ACCESS_DENIED) {
        // A folder or a file that cannot be replaced answers as taken, too.
        if (!replacing && GetFileAttributesW(win::Wide(target_).c_str()) != INVALID_FILE_ATTRIBUTES)
            return Placing::NameTaken;
    }
    failure_ = win::SystemErrorText(error);
    return Placing::Failed;
}

} // namespace platform
