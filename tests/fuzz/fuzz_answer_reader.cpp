// The reader of the service's HTTP answers: status line, headers and the three framings. The
// first byte decides how many bytes each read hands over, so that every split of the stream
// across reads is tried.
#include "service/AnswerReader.h"
#include "service/ServiceError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

class MemorySource : public Projectapi::ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}

    std::size_t ReadSome(char* into, std::size_t size) override {
        const std::size_t count = std::min({size, piece_, size_ - position_});
        std::memcpy(into, data_ + position_, count);
        position_ += count;
        return count;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t position_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    MemorySource source(data + 1, size - 1, std::size_t{data[0]} + 1);
    Projectapi::AnswerReader reader(source);
    try {
        reader.ReadHead();
        const std::string body = reader.ReadBody();
        if (body.size() > size)
            __builtin_trap();
    } catch (const Projectapi::ServiceError&) {
    }
    return 0;
}
