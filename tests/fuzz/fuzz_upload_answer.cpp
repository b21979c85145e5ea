// The import endpoint's answer as ApiUploadFile classifies it.
#include "service/ServiceAnswers.h"
#include "service/ServiceError.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    try {
        const auto outcome = Projectapi::ClassifyUploadAnswer(answer);
        // A notice, when there is one, must be at most 100 bytes long and begin with SQLSTATE:
        // rfind from position 0 can match nowhere but at the start.
        if (outcome.notice && (outcome.notice->size() > 100 || outcome.notice->rfind("SQLSTATE", 0) != 0))
            __builtin_trap();
    } catch (const Projectapi::ServiceError&) {
    }
    return 0;
}
