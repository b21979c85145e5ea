// The import file is opened only when it is a regular file; anything else fails as a file that
// cannot be opened, and a FIFO is never waited on.
#include "service/ImportFile.h"
#include "service/ServiceError.h"
#include "support/FifoUnblocker.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Puts something other than a regular file at a path, tries to open it as an import file and
// expects the same kind and message each time. Each row's `make` builds the obstacle and returns a
// helper only for the FIFO, which later tells whether the open had to be released from waiting.
TEST(ImportFile, AnythingButARegularFileIsEFOpenError) {
    TempFolder folder;
    const struct {
        const char* name;
        std::function<std::unique_ptr<FifoUnblocker>(const fs::path&)> make;
    } cases[] = {
        {"missing", [](const fs::path&) { return nullptr; }},
        {"folder",
         [](const fs::path& path) {
             fs::create_directories(path);
             return nullptr;
         }},
        {"FIFO", [](const fs::path& path) { return std::make_unique<FifoUnblocker>(path, "<project/>"); }},
        {"device",
         [](const fs::path& path) {
             // The link is followed and its target judged, so a link to a device is refused like
             // the device.
             fs::create_symlink("/dev/zero", path);
             return nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / (std::string(c.name) + ".velta");
        // Must outlive the attempt to open, since it is asked afterwards whether it had to step
        // in.
        std::unique_ptr<FifoUnblocker> fifo = c.make(path);
        try {
            Projectapi::ImportFile file(path.string());
            ADD_FAILURE() << "opened";
        } catch (const Projectapi::ServiceError& error) {
            EXPECT_EQ(error.kind(), Projectapi::FailureKind::EFOpenError);
            EXPECT_EQ(error.message(), "Unable to open file \"" + path.string() + "\"");
        }
        // The pointer is null in every row but the FIFO's, so it is tested first.
        EXPECT_FALSE(fifo && fifo->HadToUnblock()) << "waited on the FIFO";
    }
}

} // namespace
