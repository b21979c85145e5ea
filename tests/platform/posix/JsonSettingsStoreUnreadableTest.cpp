// A store that cannot be read is said once at start, naming the file and why, and is never
// replaced or set aside: saves fail with the reason until it can be read again.
#include "platform/SettingsStore.h"
#include "platform/StoreErrorOf.h"
#include "platform/TestUserProfile.h"
#include "support/FifoUnblocker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;
using platform::OpenSettingsStore;
using platform::RootKey;
using platform::StoreAccess;

const std::string kSettingsKey = "\\Software\\Brevant\\Taskvale";
// What a FIFO offers a reader that waited on it: a store that such a reader would load.
const std::string kOffered =
    R"({"Software\\Brevant\\Taskvale": {"Tray_Interval": {"type": "REG_DWORD", "data": 7}}})";

struct Unreadable {
    const char* name;
    // Puts the unreadable thing in the store's place; may return a FIFO's unblocker.
    std::function<std::unique_ptr<FifoUnblocker>(const fs::path& file)> make;
    std::string reason;
    fs::file_type staysA;
    bool rootReadsIt = false;
};

const Unreadable kUnreadables[] = {
    {"FIFO", [](const fs::path& file) { return std::make_unique<FifoUnblocker>(file, kOffered); },
     "is a FIFO, not a regular file", fs::file_type::fifo},
    {"device",
     [](const fs::path& file) {
         fs::create_symlink("/dev/zero", file);
         return nullptr;
     },
     "is a device, not a regular file", fs::file_type::symlink},
    {"folder",
     [](const fs::path& file) {
         fs::create_directories(file / "inside");
         return nullptr;
     },
     std::strerror(EISDIR), fs::file_type::directory},
    {"no permission",
     [](const fs::path& file) {
         WriteTestFile(file, kOffered);
         fs::permissions(file, fs::perms::none);
         return nullptr;
     },
     std::strerror(EACCES), fs::file_type::regular, true},
};

TEST(JsonSettingsStoreUnreadable, IsSaidOnceAtStartAndNeitherReplacedNorSetAside) {
    for (const Unreadable& unreadable : kUnreadables) {
        SCOPED_TRACE(unreadable.name);
        if (unreadable.rootReadsIt && geteuid() == 0)
            continue;
        TestUserProfile profile;
        const fs::path folder = profile.Folder() / "config" / "Brevant";
        const fs::path file = folder / "Taskvale.json";
        fs::create_directories(folder);
        std::unique_ptr<FifoUnblocker> fifo = unreadable.make(file);

        auto reader = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Read);
        EXPECT_EQ(reader->TakeNotices(),
                  (std::vector<platform::Notice>{{platform::Notice::Kind::SettingsUnreadable, file.string(),
                                                  file.string() + ": " + unreadable.reason}}));
        EXPECT_FALSE(reader->OpenKey(kSettingsKey, true));

        auto writer = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
        EXPECT_TRUE(writer->TakeNotices().empty()) << "said once, at start";
        EXPECT_FALSE(writer->OpenKey(kSettingsKey, true));
        EXPECT_EQ(writer->LastFailure(), file.string() + ": " + unreadable.reason);
        EXPECT_THROW(writer->WriteString("API-Key", "x"), platform::StoreError);

        EXPECT_FALSE(fifo && fifo->HadToUnblock()) << "waited on the FIFO";
        fifo.reset();
        EXPECT_EQ(fs::symlink_status(file).type(), unreadable.staysA);
        std::vector<fs::path> inFolder(fs::directory_iterator(folder), fs::directory_iterator{});
        EXPECT_EQ(inFolder, std::vector<fs::path>{file}) << "set aside or a temporary file left";
    }
}

// Between the start and a save another program put a FIFO there: the save reads the file
// again and fails, and the FIFO stays.
TEST(JsonSettingsStoreUnreadable, SaveFailsWhenTheFileTurnedUnreadableSinceItWasRead) {
    TestUserProfile profile;
    const fs::path file = profile.Folder() / "config" / "Brevant" / "Taskvale.json";
    WriteTestFile(file, kOffered);
    auto writer = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
    ASSERT_TRUE(writer->OpenKey(kSettingsKey, true));
    fs::remove(file);
    FifoUnblocker fifo(file, kOffered);

    EXPECT_EQ(StoreErrorOf([&] { writer->WriteInteger("Tray_Interval", 3); }),
              "Failed to set data for value \"Tray_Interval\" (" + file.string() +
                  ": is a FIFO, not a regular file)");
    EXPECT_FALSE(writer->DeleteValue("Tray_Interval"));
    EXPECT_FALSE(fifo.HadToUnblock());
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);
}

} // namespace
