#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Projectapi {

// Many short texts in one block, in the order they were added: each text's end is kept
// instead of a string of its own, so that a million of them take little more memory than
// their characters. Meant for texts out of one answer, which is at most a few dozen MiB, far
// below what the 32-bit ends can count.
class PackedTexts {
public:
    void Reserve(std::size_t texts, std::size_t bytes) {
        ends_.reserve(texts);
        block_.reserve(bytes);
    }

    void Add(std::string_view text) {
        block_ += text;
        ends_.push_back(static_cast<std::uint32_t>(block_.size()));
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }

    std::string_view operator[](std::size_t index) const {
        const std::size_t from = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(block_).substr(from, ends_[index] - from);
    }

    bool operator==(const PackedTexts& other) const = default;

private:
    std::string block_;
    std::vector<std::uint32_t> ends_; // where each text ends in block_
};

} // namespace Projectapi
