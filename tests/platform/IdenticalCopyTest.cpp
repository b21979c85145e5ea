#include "platform/IdenticalCopy.h"
#include "platform/TestUserProfile.h"
#include "platform/Utf8Path.h"

#include <gtest/gtest.h>

#include <functional>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Only a file of its own with exactly the original's bytes goes; whatever else the name
// leads to stays, and so does everything around it.
TEST(IdenticalCopy, OnlyACopyWithTheSameBytesIsDeleted) {
    const TestUserProfile profile;
    const fs::path original = profile.Folder() / "Programme" / "Taskvale-Setup.exe";
    const std::string bytes = std::string("MZ\x90\0program", 11) + std::string(300000, 'x');
    WriteTestFile(original, bytes);
    struct Case {
        const char* name;
        std::function<void(const fs::path& named)> arrange;
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"a copy", [&](const fs::path& named) { fs::copy_file(original, named); }, true},
        {"other bytes of the same length",
         [&](const fs::path& named) { WriteTestFile(named, bytes.substr(0, bytes.size() - 1) + "y"); },
         false},
        {"the same bytes and more", [&](const fs::path& named) { WriteTestFile(named, bytes + "x"); }, false},
        {"the original under another name",
         [&](const fs::path& named) { fs::create_hard_link(original, named); }, false},
        {"a link to a copy",
         [&](const fs::path& named) {
             const fs::path target = named.parent_path() / "elsewhere.exe";
             fs::copy_file(original, target);
             std::error_code unsupported; // where links cannot be made, nothing is at the name
             fs::create_symlink(target, named, unsupported);
         },
         false},
        {"a folder", [&](const fs::path& named) { fs::create_directories(named); }, false},
        {"nothing", [&](const fs::path&) {}, false},
    };
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = profile.Folder() / ("case-" + std::to_string(tried++));
        fs::create_directories(folder);
        const fs::path named = folder / "Taskvale-Setup-key.exe";
        c.arrange(named);
        std::error_code ignored;
        const bool there = fs::symlink_status(named, ignored).type() != fs::file_type::not_found;

        EXPECT_EQ(platform::DeleteIdenticalCopy(platform::PathText(named), platform::PathText(original)),
                  c.deleted);

        EXPECT_EQ(fs::symlink_status(named, ignored).type() != fs::file_type::not_found, there && !c.deleted);
        EXPECT_EQ(ReadTestFile(original), bytes) << "the original stays whole";
        if (fs::exists(folder / "elsewhere.exe")) {
            EXPECT_EQ(ReadTestFile(folder / "elsewhere.exe"), bytes) << "a link's target stays";
        }
    }
}

} // namespace
