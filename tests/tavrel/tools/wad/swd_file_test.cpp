// The swd reader and writer on synthesized files: the byte-exact round trip, the page count, the
// font slot checks, damaged files, and that a refused read or a failed write changes nothing.
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"
#include "tavrel/tools/wad/swd_file.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrel;
using wad_testing::SwdBuilder;
using wad_testing::WadWorld;

namespace {

// Slot 5 holds three 32 x 32 textures and slot 7 holds two of 256 x 64, all on one page.
SwdBuilder Sample() {
    SwdBuilder b;
    b.AddSlot(5, 3);
    b.AddSlot(7, 2, 256, 64);
    b.SetPages(1);
    return b;
}

// Reads `bytes` through the file dialog as the windows do; the path or "".
std::string Read(WadWorld& world, const std::string& bytes, bool font = false) {
    // The path is queued as the answer to the file dialog that ReadSwdFile opens; font chooses the
    // font checks and the dialog's title.
    const std::string path = world.dir.Write("trle/graphics/wads/test.swd", bytes);
    world.ui.fileAnswers.push_back(path);
    return ReadSwdFile(font);
}

} // namespace

TEST(SwdFile, WriteAfterReadGivesTheSameBytesAndCodesReadUnsigned) {
    WadWorld world;
    const std::string bytes = Sample().Build();
    const std::string path = Read(world, bytes);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(world.ui.fileRequests.at(0).title, "Choose swd file with sprite to format");
    EXPECT_EQ(world.ui.fileRequests.at(0).filter, "Swd Files|*.swd");
    const SwdRecord& swd = State().Swd;
    EXPECT_EQ(swd.Version, 0x1234);
    // (256 - 1) * 256 is 0xFF00, read unsigned so that the width comes to 256 and not a negative
    // side.
    EXPECT_EQ(swd.Textures[3].WidthCode, 0xFF00);
    EXPECT_EQ(swd.Textures[3].Width(), 256);
    EXPECT_EQ(swd.Textures[3].Height(), 64);
    // The builder stores -x - 1 as Left, which is -1 for a texture at x 0.
    EXPECT_EQ(swd.Textures[0].Left, -1); // side words as read
    const std::string copy = world.dir.Path() + "/copy.swd";
    std::string error;
    ASSERT_TRUE(WriteSwdFile(copy, &error)) << error;
    // Nothing changed since the read, so the written copy must equal the input byte for byte.
    EXPECT_TRUE(world.dir.Read("copy.swd") == bytes);
}

TEST(SwdFile, PageCountIsTheHighestPageUsedPlusOne) {
    SwdBuilder b;
    b.Textures = {SwdBuilder::Texture(8, 8, 0), SwdBuilder::Texture(8, 8, 2), SwdBuilder::Texture(8, 8, 2)};
    b.Slots = {{1, -3, 0}};
    // Textures use pages 0, 2 and 2, so the count is 3 while the page bytes hold only one page.
    b.SetPages(1); // the byte count says one page; the textures decide
    SwdRecord record;
    ASSERT_EQ(ParseSwd(b.Build(), record), SwdParse::Ok);
    EXPECT_EQ(record.PageCount, 3);
}

TEST(SwdFile, FontModeChecksTheFirstFontSlot) {
    struct Case {
        const char* name;
        void (*change)(SwdBuilder&);
        const char* message; // "" when the file is taken
    };
    // Font() puts slot 300's two textures first, so Slots[1] is slot 470 and its textures start at
    // index 2.
    const Case cases[] = {
        {"a good font", [](SwdBuilder&) {}, ""},
        {"20 textures", [](SwdBuilder& b) { b.Slots[1].NegatedCount = -20; }, "textures in this slot are 20"},
        {"seventh texture 128 wide", [](SwdBuilder& b) { b.Textures[2 + 6].WidthCode = 127 * 256; },
         "the texture #6 has a wrong size"},
        {"no font slot", [](SwdBuilder& b) { b.Slots[1].SlotId = 471; }, "missing the 470: FONT_GRAPHICS"},
        // Only the first slot 470 is checked: a bad second one is passed over.
        {"first of two", [](SwdBuilder& b) { b.Slots.push_back({kFontSlotId, -3, 0}); }, ""},
        {"second of two bad", [](SwdBuilder& b) { b.Slots.insert(b.Slots.begin(), {kFontSlotId, -3, 0}); },
         "textures in this slot are 3"},
        {"slot past the table", [](SwdBuilder& b) { b.Slots[1].FirstTexture = 10; }, "Error parsing swd file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WadWorld world;
        SwdBuilder b = SwdBuilder::Font();
        c.change(b);
        const std::string path = Read(world, b.Build(), true);
        EXPECT_EQ(world.ui.fileRequests.at(0).title, "Choose wad file with font sprite to edit");
        if (*c.message == 0) {
            EXPECT_FALSE(path.empty());
            EXPECT_TRUE(world.ui.Messages().empty());
            // The font slot's 21 textures from index 2 are taken as the ones to work on.
            EXPECT_EQ(State().Swd.WorkTextureCount, 21);
            EXPECT_EQ(State().Swd.CheckFirstTexture, 2);
        } else {
            EXPECT_EQ(path, "");
            EXPECT_TRUE(world.ui.ShowedMessageContaining(c.message)) << world.ui.Messages().at(0);
            // Each case has a new world that never read a file, so the read count must stay 0.
            EXPECT_EQ(State().Swd.ReadCount, 0u); // the record is left as it was
        }
    }
}

TEST(SwdFile, DamagedAndEmptyFilesAreRefusedAndLeaveTheRecord) {
    const std::string good = Sample().Build();
    auto withCount = [&](size_t offset, int32_t value) {
        std::string bytes = good;
        platform::PutU32At(bytes, offset, uint32_t(value));
        return bytes;
    };
    // An 8-byte head (version and texture count), then 16 bytes for each of the 5 textures, then
    // the page byte count and one page before the slot count.
    const size_t pagesAt = 8 + 16 * 5;
    const size_t slotsAt = pagesAt + 4 + kSwdPageBytes;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", "Error parsing swd file: "},
        {"cut in the textures", good.substr(0, 40), "Error parsing swd file: "},
        {"cut in the pages", good.substr(0, pagesAt + 100), "Error parsing swd file: "},
        {"cut in the slots", good.substr(0, good.size() - 3), "Error parsing swd file: "},
        {"huge texture count", withCount(4, 0x7fffffff), "Error parsing swd file: "},
        {"negative texture count", withCount(4, -1), "Error parsing swd file: "},
        {"huge page bytes", withCount(pagesAt, 0x7fffffff), "Error parsing swd file: "},
        {"huge slot count", withCount(slotsAt, 1000), "Error parsing swd file: "},
        {"no textures", withCount(4, 0), "Error: no textures in swd file: "},
        {"no page bytes", good.substr(0, pagesAt) + std::string(4, '\0'), "Error: no textures in swd file: "},
        {"no slots", withCount(slotsAt, 0).substr(0, slotsAt + 4), "Error: no sprites/graphics found in swd file: "},
    };
    WadWorld world;
    // A good read first, so that each refused one can be checked against a record that holds
    // something.
    ASSERT_FALSE(Read(world, good).empty());
    const SwdRecord before = State().Swd;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.ui.shown.clear();
        EXPECT_EQ(Read(world, c.bytes), "");
        ASSERT_EQ(world.ui.Messages().size(), 1u);
        EXPECT_TRUE(world.ui.Messages()[0].starts_with(c.message)) << world.ui.Messages()[0];
        EXPECT_EQ(State().Swd.ReadCount, before.ReadCount);
        EXPECT_EQ(State().Swd.Textures, before.Textures);
        EXPECT_EQ(State().Swd.Slots, before.Slots);
    }
    // A cancelled dialog: "" and no message.
    world.ui.shown.clear();
    // No answer is queued, which the dialog takes as cancelled.
    EXPECT_EQ(ReadSwdFile(false), "");
    EXPECT_TRUE(world.ui.Messages().empty());
}

TEST(SwdFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
    WadWorld world;
    ASSERT_FALSE(Read(world, Sample().Build()).empty());
    const std::string target = world.dir.Write("old.swd", "old bytes");
    // The target is made read-only, so writing it must fail and keep "old bytes".
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    std::string error;
    EXPECT_FALSE(WriteSwdFile(target, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(world.dir.Read("old.swd"), "old bytes");
}
