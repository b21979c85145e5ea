// The files the program keeps for itself and the files it writes afresh: what stands at their
// names instead (a link, a folder, another name of a file) is never followed or written through.
#include "platform/NewFile.h"
#include "platform/OwnFile.h"
#include "platform/TestUserProfile.h"
#include "platform/Utf8Path.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
    return platform::PathText(path);
}

fs::file_type TypeAt(const fs::path& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type();
}

std::size_t Entries(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

struct Planted {
    const char* name;
    // Puts something at `named`; false where the system cannot make it (links under Wine).
    std::function<bool(const fs::path& named, const fs::path& victim)> plant;
};

const std::vector<Planted>& PlantedThings() {
    static const std::vector<Planted> things = {
        {"a link to another file",
         [](const fs::path& named, const fs::path& victim) {
             std::error_code unsupported;
             fs::create_symlink(victim, named, unsupported);
             return !unsupported;
         }},
        {"a dangling link",
         [](const fs::path& named, const fs::path& victim) {
             std::error_code unsupported;
             fs::create_symlink(victim.parent_path() / "nowhere", named, unsupported);
             return !unsupported;
         }},
        {"a second name of another file",
         [](const fs::path& named, const fs::path& victim) {
             std::error_code unsupported;
             fs::create_hard_link(victim, named, unsupported);
             return !unsupported;
         }},
        {"a folder",
         [](const fs::path& named, const fs::path&) {
             fs::create_directories(named);
             return true;
         }},
    };
    return things;
}

TEST(OwnFile, AppendsToAFileOfItsOwnAndReadsItBack) {
    const TestUserProfile profile;
    const fs::path log = profile.Folder() / "logs" / "taskvale-zaza.log";
    fs::create_directories(log.parent_path());
    std::string problem;
    {
        platform::OwnFile file;
        ASSERT_EQ(file.OpenForAppending(Text(log), problem), platform::OwnFile::Opened::Yes) << problem;
        EXPECT_TRUE(file.Append("first\n"));
    }
    platform::OwnFile file;
    ASSERT_EQ(file.OpenForAppending(Text(log), problem), platform::OwnFile::Opened::Yes) << problem;
    EXPECT_EQ(file.Size(), 6u);
    EXPECT_TRUE(file.Append("second\n"));
    EXPECT_EQ(file.Size(), 13u);
    platform::OwnFile reader;
    ASSERT_EQ(reader.OpenForReading(Text(log), problem), platform::OwnFile::Opened::Yes) << problem;
    EXPECT_EQ(reader.ReadUpTo(9), "first\nsec");

    // An import run writes to the same log while the tray program has it open.
    platform::OwnFile other;
    ASSERT_EQ(other.OpenForAppending(Text(log), problem), platform::OwnFile::Opened::Yes) << problem;
    EXPECT_TRUE(other.Append("third\n"));
    EXPECT_TRUE(file.Append("fourth\n"));
    reader.Close();
    file.Close();
    other.Close();
    EXPECT_EQ(ReadTestFile(log), "first\nsecond\nthird\nfourth\n");
}

TEST(OwnFile, WhatStandsInItsPlaceIsNeitherOpenedNorChangedAndCanBeSetAside) {
    const TestUserProfile profile;
    int tried = 0;
    for (const Planted& planted : PlantedThings()) {
        SCOPED_TRACE(planted.name);
        const fs::path folder = profile.Folder() / ("case-" + std::to_string(tried++));
        const fs::path victim = folder / "Bericht.txt";
        WriteTestFile(victim, "the user's own");
        const fs::path log = folder / "taskvale-zaza.log";
        if (!planted.plant(log, victim)) {
            std::cout << "not made here: " << planted.name << "\n";
            continue;
        }
        const fs::file_type type = TypeAt(log);
        for (const bool appending : {true, false}) {
            platform::OwnFile file;
            std::string problem;
            const auto opened = appending ? file.OpenForAppending(Text(log), problem)
                                          : file.OpenForReading(Text(log), problem);
            EXPECT_EQ(opened, platform::OwnFile::Opened::NotAFileOfTheUser) << problem;
            EXPECT_FALSE(file.IsOpen());
            EXPECT_FALSE(file.Append("a line\n"));
            EXPECT_FALSE(problem.empty());
        }
        EXPECT_EQ(ReadTestFile(victim), "the user's own");
        EXPECT_FALSE(fs::exists(folder / "nowhere")) << "a dangling link is not followed to make its target";

        const auto aside = platform::SetAside(Text(log));
        ASSERT_TRUE(aside);
        EXPECT_EQ(*aside, Text(log) + ".set-aside");
        EXPECT_EQ(TypeAt(platform::Utf8Path(*aside)), type) << "moved as itself";
        EXPECT_EQ(TypeAt(log), fs::file_type::not_found);
        EXPECT_EQ(ReadTestFile(victim), "the user's own");
    }
}

TEST(NewFile, TakesItsNameOnlyWhenWholeAndNeverInPlaceOfAnything) {
    const TestUserProfile profile;
    const fs::path folder = profile.Folder() / "Dokumente";
    fs::create_directories(folder);
    const fs::path target = folder / "Diagnose.tar";
    {
        platform::NewFile file(Text(target));
        ASSERT_TRUE(file.IsOpen()) << file.Failure();
        EXPECT_TRUE(file.Write("archive"));
        EXPECT_EQ(TypeAt(target), fs::file_type::not_found) << "not before it is whole";
        EXPECT_EQ(file.PlaceWithoutReplacing(), platform::NewFile::Placing::Placed) << file.Failure();
    }
    EXPECT_EQ(ReadTestFile(target), "archive");
    EXPECT_EQ(Entries(folder), 1u) << "no temporary file stays";

    {
        platform::NewFile file(Text(target));
        ASSERT_TRUE(file.Write("newer"));
        EXPECT_EQ(file.PlaceWithoutReplacing(), platform::NewFile::Placing::NameTaken);
        EXPECT_EQ(ReadTestFile(target), "archive");
        EXPECT_TRUE(file.PlaceReplacing()) << file.Failure();
    }
    EXPECT_EQ(ReadTestFile(target), "newer");
    EXPECT_EQ(Entries(folder), 1u);

    {
        platform::NewFile file(Text(target));
        ASSERT_TRUE(file.Write("given up"));
    }
    EXPECT_EQ(ReadTestFile(target), "newer");
    EXPECT_EQ(Entries(folder), 1u) << "a file not placed goes";

    int tried = 0;
    for (const Planted& planted : PlantedThings()) {
        SCOPED_TRACE(planted.name);
        const fs::path caseFolder = profile.Folder() / ("case-" + std::to_string(tried++));
        const fs::path victim = caseFolder / "Bericht.txt";
        WriteTestFile(victim, "the user's own");
        const fs::path chosen = caseFolder / "Diagnose.tar";
        if (!planted.plant(chosen, victim))
            continue;
        const bool folder = TypeAt(chosen) == fs::file_type::directory;
        {
            platform::NewFile file(Text(chosen));
            ASSERT_TRUE(file.Write("archive"));
            EXPECT_EQ(file.PlaceWithoutReplacing(), platform::NewFile::Placing::NameTaken);
            if (!folder) {
                EXPECT_TRUE(file.PlaceReplacing()) << file.Failure();
            }
        }
        if (!folder) {
            EXPECT_EQ(TypeAt(chosen), fs::file_type::regular) << "the name's place taken, not its target";
            EXPECT_EQ(ReadTestFile(chosen), "archive");
        }
        EXPECT_EQ(ReadTestFile(victim), "the user's own");
        EXPECT_FALSE(fs::exists(caseFolder / "nowhere"));
    }
}

} // namespace
