// The font formatting block: its checksum, its file, the shipped default block, and the block
// stored in and taken out of the font texture of a synthesized font swd.
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"
#include "platform/atomic_file.h"
#include "tavrel/tools/wad/font_block.h"
#include "tavrel/tools/wad/font_formatting.h"
#include "tavrel/tools/wad/swd_file.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace tavrel;
using wad_testing::SwdBuilder;
using wad_testing::WadWorld;

namespace {

constexpr const char* kChecksumMessage = "ERROR: check sum error. First byte is not the sum of the following bytes";

// A block of `count` records, each with fields of its own index.
FontFormatting Sample(int32_t count, uint8_t cell = 42) {
    FontFormatting f;
    f.PageCount = 21;
    f.Layout = 0x0123;
    f.Reserved = 0xBEEF;
    f.Flags = 3;
    f.CellSize = cell;
    f.CharacterCount = count;
    for (int32_t i = 0; i < count; ++i)
        f.Records[size_t(i)] = {uint16_t(0x0200 | (i & 0xff)), int16_t(i % 21), uint8_t(i), uint8_t(i * 3),
                                uint8_t(i % 7), uint8_t(i % 5), int16_t(-i), uint8_t(i % 40), uint8_t(i % 41)};
    return f;
}

void ExpectSameBlock(const FontFormatting& a, const FontFormatting& b) {
    EXPECT_EQ(std::tie(a.PageCount, a.Layout, a.Reserved, a.Flags, a.CellSize, a.CharacterCount),
              std::tie(b.PageCount, b.Layout, b.Reserved, b.Flags, b.CellSize, b.CharacterCount));
    EXPECT_TRUE(a.Records == b.Records);
}

// Loads the synthesized font swd into the state as the font editor's reader does.
void LoadFontSwd() {
    const std::string bytes = SwdBuilder::Font().Build();
    ASSERT_EQ(ParseSwd(bytes, State().Swd), SwdParse::Ok);
    ASSERT_EQ(CheckFontSlot(State().Swd, "font.swd"), "");
}

// The bytes of the top-left square of `side` pixels of the font slot's first texture.
std::string StoredSquare(int side) {
    const SwdRecord& swd = State().Swd;
    const SwdTexture& t = swd.Textures[size_t(swd.CheckFirstTexture)];
    std::string bytes;
    for (int r = 0; r < side; ++r)
        bytes += swd.Pages.substr(size_t((t.Page * 256 + t.Y + r) * 768 + t.X * 3), size_t(side) * 3);
    return bytes;
}

} // namespace

TEST(FontChecksum, IsTheSumOfEveryByteAfterTheFirst) {
    // 0x2A7C spread over bytes after the first: 42 bytes of 255 and one of 0xA6.
    std::string file(1, '\0');
    file += std::string(42, '\xff');
    file += '\xa6';
    ASSERT_EQ(42 * 255 + 0xA6, 0x2A7C);
    struct Case {
        const char* name;
        std::string bytes;
        uint8_t sum;
    };
    const Case cases[] = {{"sum 0x2A7C", file, 0x7C}, {"one more byte of 1", file + '\x01', 0x7D}, {"one byte", "x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.bytes;
        EXPECT_TRUE(FontChecksum(true, bytes));
        EXPECT_EQ(uint8_t(bytes[0]), c.sum);
        EXPECT_TRUE(FontChecksum(false, bytes));
        bytes[0] = char(c.sum + 1);
        EXPECT_FALSE(FontChecksum(false, bytes));
    }
    std::string empty;
    EXPECT_FALSE(FontChecksum(true, empty));
}

TEST(FontFormattingFile, ReadsWhatItWritesAndRefusesShortOrOverfullFiles) {
    WadWorld world;
    // A block of no records is its 14-byte header.
    EXPECT_EQ(SerializeFontFormatting(Sample(0)).size(), 14u);
    EXPECT_EQ(SerializeFontFormatting(Sample(257)).size(), 14u + 12 * 257);

    for (int32_t count : {0, 1, 256, 257}) {
        SCOPED_TRACE(count);
        State().Font = Sample(count);
        const std::string path = world.dir.Path() + "/block.bin";
        ASSERT_TRUE(WriteFontFormatting(path));
        State().Font = FontFormatting{};
        EXPECT_TRUE(ReadFontFormatting(path));
        ExpectSameBlock(State().Font, Sample(count));
        EXPECT_EQ(State().Font.Checksum, uint8_t(world.dir.Read("block.bin")[0]));
        EXPECT_TRUE(VerifyFontChecksum(path));
    }
    EXPECT_TRUE(world.ui.shown.empty());

    // Trailing bytes are not read but count in the checksum.
    std::string bytes = SerializeFontFormatting(Sample(2));
    world.dir.Write("trailing.bin", bytes + "\x05");
    State().Font = FontFormatting{};
    EXPECT_FALSE(ReadFontFormatting(world.dir.Path() + "/trailing.bin"));
    EXPECT_EQ(world.ui.Messages().back(), kChecksumMessage);
    ExpectSameBlock(State().Font, Sample(2)); // the fields read stay
    bytes[0] = char(uint8_t(bytes[0]) + 5);
    world.dir.Write("trailing.bin", bytes + "\x05");
    EXPECT_TRUE(ReadFontFormatting(world.dir.Path() + "/trailing.bin"));

    // A missing file is no message; a damaged one is refused before any record is read.
    world.ui.shown.clear();
    EXPECT_FALSE(ReadFontFormatting(world.dir.Path() + "/none.bin"));
    EXPECT_FALSE(ReadFontFormatting("")); // no setfont.bin in this program folder
    EXPECT_TRUE(world.ui.shown.empty());
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string overfull = SerializeFontFormatting(Sample(0));
    overfull[10] = char(258 & 0xff);
    overfull[11] = char(258 >> 8);
    overfull += std::string(12 * 258, '\0');
    std::string negative = SerializeFontFormatting(Sample(0));
    negative.replace(10, 4, "\xff\xff\xff\xff");
    const Case refused[] = {
        {"13 bytes", SerializeFontFormatting(Sample(0)).substr(0, 13)},
        {"one record byte short", SerializeFontFormatting(Sample(3)).substr(0, 14 + 35)},
        {"258 records", overfull},
        {"count -1", negative},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        State().Font = Sample(5);
        std::string stored = c.bytes;
        FontChecksum(true, stored);
        world.dir.Write("bad.bin", stored);
        world.ui.shown.clear();
        EXPECT_FALSE(ReadFontFormatting(world.dir.Path() + "/bad.bin"));
        ASSERT_EQ(world.ui.shown.size(), 1u);
        EXPECT_TRUE(world.ui.Messages().back().starts_with("ERROR: cann't read the font formatting file: "));
        ExpectSameBlock(State().Font, Sample(5));
    }
}

TEST(FontFormattingFile, TheShippedDefaultBlockIsAValidFont) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin", bytes));
    EXPECT_TRUE(FontChecksum(false, bytes));
    FontFormatting f;
    std::string error;
    ASSERT_TRUE(ParseFontFormatting(bytes, f, error)) << error;
    EXPECT_EQ(f.CellSize, 42);
    EXPECT_EQ(f.PageCount, 21);
    EXPECT_EQ(f.CharacterCount, 256);
    EXPECT_EQ(bytes.size(), 14u + 12 * 256);
    EXPECT_LE(bytes.size(), 3u * 42 * 42);
    std::set<std::tuple<int, int, int>> cells = {{0, 0, 0}}; // the block's own cell
    int glyphs = 0;
    for (int code = 0; code < 256; ++code) {
        const FontCharRecord& r = f.Records[size_t(code)];
        const uint8_t type = r.TypeByte();
        if (type != 0 && !(type & 0x21)) continue; // no glyph of its own
        SCOPED_TRACE(code);
        ++glyphs;
        EXPECT_TRUE(r.Texture >= 0 && r.Texture < 21);
        EXPECT_LE(r.CellX + 42, 126);
        EXPECT_LE(r.CellY + 42, 126);
        EXPECT_TRUE(cells.insert({r.Texture, r.CellX, r.CellY}).second);
    }
    EXPECT_GT(glyphs, 150);
    // Every redirect leads to a character with a glyph.
    for (int code = 0; code < 256; ++code) {
        const FontCharRecord& r = f.Records[size_t(code)];
        if (r.TypeByte() & 0x02) {
            EXPECT_EQ(f.Records[r.RedirectCode()].TypeByte(), 0) << code;
        }
    }
}

TEST(FontBlockInTexture, IsStoredAsPixelBytesAndTakenOutAgain) {
    WadWorld world;
    LoadFontSwd();
    State().Font = Sample(256);
    ASSERT_TRUE(WriteFontFormatting(FontWriteWorkPath()));
    ASSERT_TRUE(SaveSpriteFormatting(FontWriteWorkPath()));
    EXPECT_TRUE(State().View.Unsaved);
    const std::string square = StoredSquare(42);
    ASSERT_EQ(square.size(), 5292u);
    EXPECT_TRUE(square.substr(0, 3086) == world.dir.Read("program/TempFontWrite.bin"));
    EXPECT_TRUE(square.substr(3086) == std::string(2206, '\0'));

    // Read back unchanged, also while a block of another cell size is held.
    for (uint8_t held : {42, 40}) {
        SCOPED_TRACE(held);
        State().Font = Sample(3, held);
        EXPECT_TRUE(LoadSpriteFormatting());
        ExpectSameBlock(State().Font, Sample(256));
        EXPECT_EQ(world.dir.Read("program/TempFontRead.bin").size(), 3086u);
    }
    EXPECT_TRUE(world.ui.shown.empty());

    // A block longer than its square is refused with a message; the stored block stays.
    const std::string storedPages = State().Swd.Pages;
    State().Font = Sample(256, 20);
    ASSERT_TRUE(WriteFontFormatting(FontWriteWorkPath()));
    EXPECT_FALSE(SaveSpriteFormatting(FontWriteWorkPath()));
    EXPECT_EQ(world.ui.Messages().back(), "The font list (3086 bytes) does not fit a character cell of 20 "
                                          "pixels (1200 bytes): choose a larger cell size.");
    EXPECT_TRUE(State().Swd.Pages == storedPages);

    // A stored block whose bytes were changed fails its checksum.
    State().Font = Sample(10);
    ASSERT_TRUE(WriteFontFormatting(FontWriteWorkPath()));
    ASSERT_TRUE(SaveSpriteFormatting(FontWriteWorkPath()));
    const SwdTexture& t = State().Swd.Textures[size_t(State().Swd.CheckFirstTexture)];
    State().Swd.Pages[size_t((t.Page * 256 + t.Y + 1) * 768 + t.X * 3)] ^= 1;
    world.ui.shown.clear();
    EXPECT_FALSE(LoadSpriteFormatting());
    EXPECT_EQ(world.ui.Messages(), std::vector<std::string>{kChecksumMessage});

    // Without its work file the save changes nothing.
    const std::string pages = State().Swd.Pages;
    EXPECT_FALSE(SaveSpriteFormatting(world.dir.Path() + "/none.bin"));
    EXPECT_EQ(world.ui.Messages().back(), "Internal error: cann't load temporary formatting file: " + world.dir.Path() + "/none.bin");
    EXPECT_TRUE(State().Swd.Pages == pages);
}
