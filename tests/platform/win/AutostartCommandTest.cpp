#include "platform/Autostart.h"

#include <gtest/gtest.h>

namespace {

// Windows reads a Run value as a command line, so a path with a blank needs quotes.
TEST(AutostartCommand, QuotesAPathWithABlank) {
    EXPECT_EQ(platform::AutostartCommand(R"(C:\Users\Eva Maier\t.exe)"), R"("C:\Users\Eva Maier\t.exe")");
    EXPECT_EQ(platform::AutostartCommand(R"(C:\Users\Jürgen\t.exe)"), R"(C:\Users\Jürgen\t.exe)");
}

} // namespace
