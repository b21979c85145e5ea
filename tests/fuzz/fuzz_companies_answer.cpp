// The company answer as ApiGetCompanies reads it.
#include "service/ServiceAnswers.h"
#include "service/ServiceError.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        // Only a ServiceError may reject the input; any other exception leaves the function and
        // stops the fuzzer as a finding.
        Projectapi::CompaniesFromAnswer(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Projectapi::ServiceError&) {
    }
    return 0;
}
