#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Projectapi {

// The file to upload, open for reading while other readers may read it; on Windows writers are
// kept out. Failures are ServiceErrors: "EFOpenError" when it cannot be opened.
class ImportFile {
public:
    explicit ImportFile(const std::string& path);
    ~ImportFile();
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;

    const std::string& Path() const { return path_; }
    // The part of the path after its last folder separator: "/" on POSIX; "\", "/" and ":" on
    // Windows.
    std::string Name() const;
    // The size when the file was opened.
    std::uint64_t Size() const { return size_; }
    // Reads up to `size` bytes; returns 0 at the end of the file.
    std::size_t Read(char* data, std::size_t size);
    // True when the file, or what its path names, is no longer the file that was opened: its
    // size, modification time or identity differ. Catches a rewrite of the same size while it
    // was read, where the system lets writers in.
    bool ChangedSinceOpened() const;

private:
    struct Identity {
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::uint64_t device = 0;
        std::uint64_t file = 0;
        bool operator==(const Identity&) const = default;
    };

    std::string path_;
    std::uint64_t size_ = 0;
    std::intptr_t handle_ = -1;
    Identity opened_;
};

// The message of a file that cannot be opened names its full path.
inline std::string UnableToOpenMessage(const std::string& path) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(
        std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()), ec);
    const std::u8string utf8 = full.u8string();
    const std::string shown =
        ec ? path : std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    return "Unable to open file \"" + shown + "\"";
}

} // namespace Projectapi
