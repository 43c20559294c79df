/*
 * Tests the notices file, the date formatting and the list of old updates. A notices file holds a
 * U32 count followed by each date and text as a U32 length and its bytes. Decoding must refuse any
 * count or length that runs past the data, keep nothing in the given table, and set an error text.
 * Loading keeps the notices read before any damage. Dates are day/month/year texts shown with
 * month names, and a bad date shows a message and gets a placeholder. The old-updates file joins
 * ids with "|", and a save writes it back without losing entries.
 */
#include "platform/binary_io.h"
#include "tavrel/frame/notices.h"
#include "tavrel/frame/old_updates.h"
#include "tests/support/unreadable_file.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::ElementsAre;

namespace {

// The count is written apart from the fields, so a record can claim more pairs than it holds. Each
// field is a length then bytes, and the length need not match the bytes.
std::string Record(std::initializer_list<std::pair<uint32_t, std::string>> fields, uint32_t count) {
    platform::BinaryWriter out;
    out.U32(count);
    for (const auto& [length, bytes] : fields) {
        out.U32(length);
        out.Bytes(bytes);
    }
    return out.Take();
}

TEST(Notices, RoundTripAndTheMissingDate) {
    frame_testing::FrameWorld world;
    const std::string path = world.program + "/notifydb.bin";
    // The empty date is saved with length 0. It comes back as the unknown-date text, not as an
    // empty string.
    State().Notices.Notices = {{"01/02/2024", "New engine build"}, {"", ""}};
    ASSERT_TRUE(SaveNotices(path));
    EXPECT_EQ(world.dir.Read("program/notifydb.bin"),
              Record({{10, "01/02/2024"}, {16, "New engine build"}, {0, ""}, {0, ""}}, 2));
    State().Notices.Notices.clear();
    ASSERT_TRUE(LoadNotices(path));
    ASSERT_EQ(State().Notices.Notices.size(), 2u);
    EXPECT_EQ(State().Notices.Notices[0].Text, "New engine build");
    EXPECT_EQ(State().Notices.Notices[1].Date, "?\?/?\?/?\?\?\?");
    // A missing file counts as success and leaves the list empty.
    EXPECT_TRUE(LoadNotices(world.program + "/none.bin"));
    EXPECT_TRUE(State().Notices.Notices.empty());
}

TEST(Notices, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // These cases cover a count of pairs never present, a length far past 3 bytes, a date with no
    // text after it, and 2 bytes where a 4-byte count is needed.
    const Case cases[] = {
        {"count beyond the file", Record({}, 0x7fffffff)},
        {"length beyond the file", Record({{0xfffffff0u, "abc"}}, 1)},
        {"missing text", Record({{5, "12/12"}}, 1)},
        {"short count", std::string("\x01\x00", 2)},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh table, so the empty check shows that a failed decode kept no
        // partial notice.
        NoticeTable table;
        std::string error;
        EXPECT_FALSE(DecodeNotices(c.bytes, table, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(table.Notices.empty()) << c.what;
    }
    frame_testing::FrameWorld world;
    // The notices before the damage are kept for the exit to write back.
    const std::string path =
        world.dir.Write("program/notifydb.bin", Record({{7, "1 May 1"}, {2, "ok"}, {9, "2 May"}}, 3));
    // The second date is 9 bytes long but only "2 May" (5 bytes) follows, so the load fails with
    // the first notice kept.
    EXPECT_FALSE(LoadNotices(path));
    ASSERT_EQ(State().Notices.Notices.size(), 1u);
    EXPECT_EQ(State().Notices.Notices[0].Text, "ok");
    EXPECT_TRUE(world.ui.ShowedMessageContaining(
        "Error trying to read previous Warnings about online-updates\r\nError: "));
}

TEST(Notices, FormatDateText) {
    struct Case {
        const char* text;
        const char* shown;
        const char* message;
    };
    // Any day from 1 to 31 is taken with any month, so 31/2 passes. The year is printed as a
    // number, so 0099 shows as 99. An empty field or a minus sign counts as not numeric. A day too
    // long for any integer is reported as out of range.
    const Case cases[] = {
        {"07/03/2012", "7 March 2012", ""},
        {"7/7/12", "7 Jule 12", ""},
        {"31/2/2012", "31 February 2012", ""},
        {"1/12/0099", "1 December 99", ""},
        {"7/3", "?\?/?\?/?\?\?\?", "Internal Error: Invalid date format. Not three fields day/month/year"},
        {"7/3/2012/1", "?\?/?\?/?\?\?\?",
         "Internal Error: Invalid date format. Not three fields day/month/year"},
        {"7/x/2012", "?\?/?\?/?\?\?\?", "Internal error: invalid date format. Found a not numeric field"},
        {"7//2012", "?\?/?\?/?\?\?\?", "Internal error: invalid date format. Found a not numeric field"},
        {"-7/3/2012", "?\?/?\?/?\?\?\?", "Internal error: invalid date format. Found a not numeric field"},
        {"7/13/2012", "?\?/?\?/?\?\?\?", "Internal error: invalid date format. Month out of range (1/12)"},
        {"7/0/2012", "?\?/?\?/?\?\?\?", "Internal error: invalid date format. Month out of range (1/12)"},
        {"32/1/2012", "?\?/?\?/?\?\?\?", "Internal error: invalid date format. Day out of range (1/31)"},
        {"99999999999/1/2012", "?\?/?\?/?\?\?\?",
         "Internal error: invalid date format. Day out of range (1/31)"},
    };
    for (const Case& c : cases) {
        // A new world per case keeps one case's messages out of the next one's check.
        frame_testing::FrameWorld world;
        EXPECT_EQ(FormatDateText(c.text), c.shown) << c.text;
        // Each bad date shows exactly one message, and a good date shows none.
        if (*c.message)
            EXPECT_THAT(world.ui.Messages(), ElementsAre(c.message)) << c.text;
        else
            EXPECT_TRUE(world.ui.Messages().empty()) << c.text;
    }
}

TEST(OldUpdates, PiecesBetweenBarsAndBack) {
    frame_testing::FrameWorld world;
    // With no file, the list is empty.
    LoadOldUpdates();
    EXPECT_TRUE(State().DoneUpdateList.empty());
    // The list is split at every "|", so "||" gives an empty entry.
    world.dir.Write("program/old_updates.txt", "UP-12|UP-13||UP-20");
    LoadOldUpdates();
    EXPECT_THAT(State().DoneUpdateList, ElementsAre("UP-12", "UP-13", "", "UP-20"));
    State().DoneUpdateList.push_back("UP-21");
    ASSERT_TRUE(SaveOldUpdates());
    EXPECT_EQ(world.dir.Read("program/old_updates.txt"), "UP-12|UP-13||UP-20|UP-21");

    // An empty file is an empty list, and stays empty through a save and a new update.
    world.dir.Write("program/old_updates.txt", "");
    // An empty file gives no entries, not one empty entry.
    LoadOldUpdates();
    EXPECT_TRUE(State().DoneUpdateList.empty());
    State().DoneUpdateList.push_back("UP-1");
    ASSERT_TRUE(SaveOldUpdates());
    EXPECT_EQ(world.dir.Read("program/old_updates.txt"), "UP-1");

    // A list that could not be read at the start loses nothing of the file at the save; a file that
    // cannot be read then is not written over.
    const std::string path = world.dir / "program/old_updates.txt";
    // The file is replaced by a symlink that cannot be read, so the next load fails.
    std::filesystem::remove(path);
    // The load fails, so the list holds only what is added after it.
    ASSERT_TRUE(testing_support::MakeUnreadableFile(path));
    LoadOldUpdates();
    EXPECT_TRUE(State().DoneUpdateList.empty());
    State().DoneUpdateList.push_back("UP-2");
    // A file that cannot be read is not written over, and the save reports failure.
    EXPECT_FALSE(SaveOldUpdates());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    std::filesystem::remove(path);
    // The readable file already holds UP-2, so the save that follows keeps the file's entries and
    // appends only UP-3, the one missing.
    world.dir.Write("program/old_updates.txt", "UP-1|UP-2|UP-9");
    State().DoneUpdateList.push_back("UP-3");
    ASSERT_TRUE(SaveOldUpdates());
    EXPECT_EQ(world.dir.Read("program/old_updates.txt"), "UP-1|UP-2|UP-9|UP-3");
}

} // namespace
