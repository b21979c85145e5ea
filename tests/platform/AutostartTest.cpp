#include "platform/Autostart.h"

#include <gtest/gtest.h>

namespace {

TEST(Autostart, QuotedAndUnquotedValuesNameTheSamePath) {
    const std::string path = R"(C:\Users\Eva Maier\Taskvale-Setup.exe)";
    EXPECT_TRUE(platform::AutostartNames(path, path));
    EXPECT_TRUE(platform::AutostartNames('"' + path + '"', path));
    EXPECT_TRUE(platform::AutostartNames(platform::AutostartCommand(path), path));
    EXPECT_FALSE(platform::AutostartNames('"' + path, path));
    EXPECT_FALSE(platform::AutostartNames("\"\"", path));
    EXPECT_FALSE(platform::AutostartNames(R"("C:\Users\Eva Maier\other.exe")", path));
}

} // namespace
