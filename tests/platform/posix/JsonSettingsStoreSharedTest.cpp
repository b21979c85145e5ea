// The settings file is shared: with other processes of this program, with a person who edits
// it, with programs that keep it elsewhere through a link. A save changes its own values and
// nothing else.
#include "platform/SettingsStore.h"
#include "platform/StoreErrorOf.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::OpenSettingsStore;
using platform::RootKey;
using platform::SettingsStore;
using platform::StoreAccess;

const std::string kSettingsKey = "\\Software\\Brevant\\Taskvale";

class JsonSettingsStoreShared : public testing::Test {
protected:
    // Makes the key when it is missing, so it also works before there is a settings file. A failed
    // open is recorded, but the test goes on.
    static std::unique_ptr<SettingsStore> Opened(StoreAccess access) {
        auto store = OpenSettingsStore(RootKey::CurrentUser, access);
        EXPECT_TRUE(store->OpenKey(kSettingsKey, true));
        return store;
    }

    // The two paths below are computed from this member and then from each other, so the order of
    // the three must stay.
    TestUserProfile profile;
    fs::path folder = profile.Folder() / "config" / "Brevant";
    fs::path file = folder / "Taskvale.json";
};

// Both stores stay open while they save in turn. If a save wrote back what its store had loaded at
// opening, it would undo the other's last value, so it has to build on what the file holds now.
TEST_F(JsonSettingsStoreShared, InterleavedSavesOfTwoStoresLoseNoUpdate) {
    auto first = Opened(StoreAccess::Write);
    auto second = Opened(StoreAccess::Write);
    for (int round = 1; round <= 6; ++round) {
        first->WriteInteger("First", round);
        second->WriteInteger("Second", round);
    }
    first->WriteString("Gone", "x");
    // This store was opened before the value existed, yet its delete must take it out of the file.
    second->DeleteValue("Gone");
    auto reader = Opened(StoreAccess::Read);
    EXPECT_EQ(reader->ReadInteger("First"), 6);
    EXPECT_EQ(reader->ReadInteger("Second"), 6);
    EXPECT_FALSE(reader->ValueExists("Gone"));
}

TEST_F(JsonSettingsStoreShared, ConcurrentSavesLoseNoUpdate) {
    constexpr int kWriters = 4;
    constexpr int kRounds = 20;
    // Each writer has its own slot, so the threads need no mutex. A slot that stays empty means
    // that no save of that writer was refused.
    std::vector<std::string> refused(kWriters);
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer)
        writers.emplace_back([writer, &refused] {
            // Each thread opens a store of its own; the file is what they share, as separate
            // processes would.
            auto store = Opened(StoreAccess::Write);
            for (int round = 1; round <= kRounds; ++round) {
                // An exception that leaves a thread ends the whole process, so a StoreError is
                // caught here and kept as text for the main thread to check.
                const std::string message =
                    StoreErrorOf([&] { store->WriteInteger("Writer" + std::to_string(writer), round); });
                if (message != "no StoreError")
                    refused[writer] = message;
            }
        });
    for (auto& writer : writers)
        writer.join();
    // Read after the joins, so the slots are no longer being written.
    EXPECT_EQ(refused, std::vector<std::string>(kWriters));
    auto reader = Opened(StoreAccess::Read);
    for (int writer = 0; writer < kWriters; ++writer)
        EXPECT_EQ(reader->ReadInteger("Writer" + std::to_string(writer)), kRounds) << writer;
}

// What a save does not write stays as it was, to the byte: numbers beyond a double, spacing,
// the order of members, values the program reads but did not write this time.
TEST_F(JsonSettingsStoreShared, ValuesASaveDoesNotWriteComeBackByteForByte) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Huge", "123456789012345678901234567890"},
        {"Float", R"({"type": "REG_NONE", "data": 1.0})"},
        {"Exponent", R"({"type": "REG_NONE", "data": -0.5e+07})"},
        {"Spaced", "{ \"data\" :\t[1 ,2],\n  \"type\":\"REG_MULTI_SZ\" }"},
        {"Escaped", R"({"type": "REG_SZ", "data": "\u00e4\/\n"})"},
        {"Tray_Interval", R"({"data": 5, "type": "REG_DWORD"})"},
        {"Deep", std::string(40, '[') + "1" + std::string(40, ']')},
    };
    // A key that the store does not open comes first, to show that it is preserved as well.
    std::string document = "{\"Software\\\\Other\": {\"Odd\": 1.0},\n\"Software\\\\Brevant\\\\Taskvale\": {";
    // Comparing addresses finds the first pair, which takes no comma before it.
    for (const auto& [name, json] : values)
        document += (&name == &values.front().first ? "\"" : ",\"") + name + "\": " + json;
    WriteTestFile(file, document + "}}");

    auto store = Opened(StoreAccess::Write);
    EXPECT_EQ(store->ReadInteger("Tray_Interval"), 5);
    EXPECT_EQ(store->ReadString("Escaped"), "\xC3\xA4/\n");
    store->WriteInteger("CheckSingle", 1);

    const std::string saved = ReadTestFile(file);
    // The text must be followed by a newline or a comma. Without that, 1.0 would also be found at
    // the start of a changed number such as 1.05.
    const auto holds = [&saved](const std::string& name, const std::string& json) {
        const std::string member = "\"" + name + "\": " + json;
        return saved.find(member + "\n") != std::string::npos ||
               saved.find(member + ",") != std::string::npos;
    };
    EXPECT_TRUE(holds("Odd", "1.0")) << saved;
    for (const auto& [name, json] : values)
        EXPECT_TRUE(holds(name, json)) << name << " in\n" << saved;
}

// The registry's own limit is per value too: one odd value, however deep, costs no other.
TEST_F(JsonSettingsStoreShared, DeepOddValueFailsAloneAndTheOthersLoad) {
    // The small depth is an ordinary odd value; the large one could exhaust the stack of a reader
    // that calls itself for each bracket.
    for (const std::size_t depth : {40u, 200000u}) {
        SCOPED_TRACE(depth);
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        WriteTestFile(file, "{\"Software\\\\Brevant\\\\Taskvale\": {\"Deep\": " + deep +
                                ", \"Tray_Interval\": {\"type\": \"REG_DWORD\", \"data\": 5}}}");
        auto store = OpenSettingsStore(RootKey::CurrentUser, StoreAccess::Write);
        // A deep value is no fault of the document, so the file is not set aside and there is
        // nothing to report.
        EXPECT_TRUE(store->TakeNotices().empty());
        ASSERT_TRUE(store->OpenKeyReadOnly(kSettingsKey));
        EXPECT_EQ(store->ReadInteger("Tray_Interval"), 5);
        EXPECT_TRUE(store->ValueExists("Deep"));
        // The value is there by name, but it has no type that the store can read.
        EXPECT_EQ(store->GetValueType("Deep"), std::nullopt);
        EXPECT_THROW(store->ReadString("Deep"), platform::StoreError);

        // The key was opened for reading above, which would refuse the write that follows.
        ASSERT_TRUE(store->OpenKey(kSettingsKey, true));
        store->WriteInteger("Tray_Interval", 6);
        // The raw text is searched, so the brackets must have come back in full and not cut short
        // at some depth.
        EXPECT_NE(ReadTestFile(file).find("\"Deep\": " + deep + ",\n"), std::string::npos);
        std::vector<fs::path> inFolder(fs::directory_iterator(folder), fs::directory_iterator{});
        EXPECT_EQ(inFolder, std::vector<fs::path>{file});
    }
}

// As dotfile managers keep it: the link stays, its target gets the new settings, written
// atomically beside it.
TEST_F(JsonSettingsStoreShared, StoreThatIsALinkIsWrittenThroughToItsTarget) {
    const fs::path dotfiles = profile.Folder() / "dotfiles";
    // A relative target is resolved from the folder that holds the link. That folder lies two
    // levels below the profile folder, so "../../" leads back to it.
    const struct {
        const char* name;
        fs::path link;
        bool targetExists;
    } links[] = {
        {"relative", "../../dotfiles/Taskvale.json", true},
        {"absolute", dotfiles / "Taskvale.json", true},
        {"dangling", "../../dotfiles/Taskvale.json", false},
        {"link to a link", "../../dotfiles/Link.json", true},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        // create_symlink fails when the name is taken, so what the last round left has to go
        // first.
        fs::remove_all(folder);
        fs::remove_all(dotfiles);
        fs::create_directories(folder);
        fs::create_directories(dotfiles);
        if (link.targetExists)
            WriteTestFile(
                dotfiles / "Taskvale.json",
                R"({"Software\\Brevant\\Taskvale": {"Tray_Interval": {"type": "REG_DWORD", "data": 5}}})");
        // Completes a chain of two links: the settings file points to Link.json, which points to
        // Taskvale.json beside it.
        if (link.link.filename() == "Link.json")
            fs::create_symlink("Taskvale.json", dotfiles / "Link.json");
        fs::create_symlink(link.link, file);

        auto store = Opened(StoreAccess::Write);
        // A dangling link reads as a store without values, not as an error.
        EXPECT_EQ(store->ValueExists("Tray_Interval"), link.targetExists);
        store->WriteString("executable", "/opt/taskvale");

        EXPECT_TRUE(fs::is_symlink(file));
        // Compares the text of the link, so a relative link must not come back as an absolute one.
        EXPECT_EQ(fs::read_symlink(file), link.link);
        auto reader = Opened(StoreAccess::Read);
        EXPECT_EQ(reader->ReadString("executable"), "/opt/taskvale");
        EXPECT_EQ(reader->ValueExists("Tray_Interval"), link.targetExists);
        // Looks into the target by its own path, since reading through the link could not tell
        // whether the right file was written.
        EXPECT_NE(ReadTestFile(dotfiles / "Taskvale.json").find("/opt/taskvale"), std::string::npos);
        std::vector<fs::path> inFolder(fs::directory_iterator(folder), fs::directory_iterator{});
        EXPECT_EQ(inFolder, std::vector<fs::path>{file});
        // The chain has two entries in this folder, Link.json and the target. The other cases have
        // one, and that includes the dangling link, whose target the save has made.
        const std::size_t expected = link.link.filename() == "Link.json" ? 2 : 1;
        EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator{}), expected)
            << "temporary file left beside the target";
    }
}

} // namespace
