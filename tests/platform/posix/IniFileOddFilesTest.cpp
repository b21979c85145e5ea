// settings.ini is read only when it is a regular file; in its place a FIFO or a device is
// taken as no file, and never waited on.
#include "platform/IniFile.h"
#include "platform/TestUserProfile.h"
#include "support/FifoUnblocker.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace fs = std::filesystem;

TEST(IniFileOddFiles, FifoOrDeviceIsNoFile) {
    const std::string offered = "[Anwender]\nAPI=from-the-fifo\n";
    for (const char* kind : {"FIFO", "device"}) {
        SCOPED_TRACE(kind);
        TestUserProfile profile;
        const fs::path path = profile.Folder() / "settings.ini";
        std::unique_ptr<FifoUnblocker> fifo;
        if (kind == std::string("FIFO"))
            fifo = std::make_unique<FifoUnblocker>(path, offered);
        else
            fs::create_symlink("/dev/zero", path);

        const platform::IniFile ini(path.string());
        EXPECT_FALSE(ini.SectionExists("Anwender"));
        EXPECT_EQ(ini.ReadString("Anwender", "API", ""), "");
        EXPECT_FALSE(fifo && fifo->HadToUnblock()) << "waited on the FIFO";
    }
}

} // namespace
