#pragma once

#include <cstddef>
#include <cstdint>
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
    // The size when the file was opened.
    std::uint64_t Size() const { return size_; }
    // Reads up to `size` bytes; returns 0 at the end of the file.
    std::size_t Read(char* data, std::size_t size);

private:
    std::string path_;
    std::uint64_t size_ = 0;
    std::intptr_t handle_ = -1;
};

// The message of a file that cannot be opened names its full path.
std::string UnableToOpenMessage(const std::string& path);

} // namespace Projectapi
