// What only Linux can put in a file's place, a FIFO, and the modes of what the program writes.
#include "FileMode.h"
#include "platform/NewFile.h"
#include "platform/OwnFile.h"
#include "platform/TestUserProfile.h"
#include "support/FifoUnblocker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The process's umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(umask(mask)) {}
    ~Umask() { umask(previous_); }

private:
    mode_t previous_;
};

// A FIFO in the log's place opens without waiting, whether or not something reads it, and is
// not written to; it goes aside as itself.
TEST(OwnFileOddFiles, AFifoInItsPlaceIsNeitherWaitedForNorWrittenTo) {
    const TestUserProfile profile;
    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "a FIFO that another program reads" : "a FIFO that nothing reads");
        const fs::path log = profile.Folder() / (read ? "read.log" : "unread.log");
        FifoUnblocker fifo(log, "", FifoUnblocker::CodeOpens::ForWriting);
        const int reader = read ? open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        platform::OwnFile file;
        std::string problem;
        EXPECT_EQ(file.OpenForAppending(log.string(), problem), platform::OwnFile::Opened::NotAFileOfTheUser);
        EXPECT_EQ(problem, "a FIFO");
        EXPECT_FALSE(file.Append("a line\n"));
        EXPECT_EQ(file.OpenForReading(log.string(), problem), platform::OwnFile::Opened::NotAFileOfTheUser);
        if (reader >= 0) {
            char buffer[16];
            EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing was written";
            close(reader);
        }
        const auto aside = platform::SetAside(log.string());
        ASSERT_TRUE(aside);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(*aside)));
        EXPECT_FALSE(fifo.HadToUnblock());
    }
}

TEST(OwnFileOddFiles, WhatTheProgramWritesIsReadableByItsUserAlone) {
    const TestUserProfile profile;
    const Umask mask(022);
    const fs::path log = profile.Folder() / "taskvale-zaza.log";
    std::string problem;
    {
        platform::OwnFile file;
        ASSERT_EQ(file.OpenForAppending(log.string(), problem), platform::OwnFile::Opened::Yes);
    }
    EXPECT_EQ(ModeOf(log), 0600u);
    chmod(log.c_str(), 0644);
    {
        platform::OwnFile file;
        ASSERT_EQ(file.OpenForAppending(log.string(), problem), platform::OwnFile::Opened::Yes);
    }
    EXPECT_EQ(ModeOf(log), 0600u) << "a log others could read is restricted again";

    const fs::path archive = profile.Folder() / "Diagnose.tar";
    platform::NewFile file(archive.string());
    ASSERT_TRUE(file.Write("archive"));
    ASSERT_EQ(file.PlaceWithoutReplacing(), platform::NewFile::Placing::Placed);
    EXPECT_EQ(ModeOf(archive), 0600u);
}

} // namespace
