#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A file written afresh for `target` (UTF-8), in target's folder under a new name that no one
// else can have made or planted (Linux: mkostemp, mode 0600; Windows: CREATE_NEW), and given
// the target's name only once it is whole. Nothing that stands at either name is followed or
// written through: a link there is replaced as a name at most, never its target. Until it is
// placed the file is removed when this ends.
class NewFile {
public:
    enum class Placing { Placed, NameTaken, Failed };

    explicit NewFile(std::string target);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // False when the file could not be made; Failure() says why.
    bool IsOpen() const { return handle_ != kClosed; }
    // Writes all of `bytes`; false when that failed.
    bool Write(std::string_view bytes);
    // The file's contents on the disk, then its name: NameTaken when something stands at the
    // target, which is left as it is.
    Placing PlaceWithoutReplacing();
    // The same, taking the place of whatever stands at the target.
    bool PlaceReplacing();

    const std::string& Failure() const { return failure_; }

private:
    Placing Place(bool replacing);
    void Discard();

    static constexpr std::intptr_t kClosed = -1;
    std::string target_;
    std::string temporary_;
    // A file descriptor, or a HANDLE on Windows.
    std::intptr_t handle_ = kClosed;
    bool placed_ = false;
    std::string failure_;
};

} // namespace platform
