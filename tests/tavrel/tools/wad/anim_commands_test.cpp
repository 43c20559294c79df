// Decoding one animation's commands into the record's command table.
#include "tavrel/tools/wad/anim_commands.h"
#include "tavrel/tools/wad/wad_reader.h"
#include "tests/tavrel/tools/wad/wad_builder.h"

#include "platform/fake_ui.h"

#include <gtest/gtest.h>

using namespace tavrel;
using wad_testing::WadBuilder;

namespace {

// Builds the wad bytes from the builder and reads them back, so each test works on a freshly
// parsed record.
WadRecord Read(const WadBuilder& b) {
    return wad_testing::ReadBuilt(b);
}

} // namespace

TEST(AnimCommands, DecodesEveryTypeWithRelativeFramesAndFileOffsets) {
    platform::FakeUi ui;
    WadBuilder b;
    b.AddSlot(0, {WadBuilder::Anim(1200, 1300)});
    // These two words come before animation 0's own command words, so every file offset checked
    // below starts 2 words, or 4 bytes, past CommandsOffset.
    b.CommandWords = {7, 7}; // words of another animation before this one
    // The animation starts at frame 1200, so frame arguments come out relative to it: 1234 gives
    // 34, 1200 gives 0 and 1199 gives -1.
    b.SetCommands(0, 7,
                  {1, 10, -20, 30,  // Position: three arguments as stored
                   2, 5, 6,         // SetSpeed
                   3, 4,            // FreeHands, Kill: no arguments
                   5, 1234, 0x1c05, // Sound: frame made relative
                   6, 1200, 9,      // FlipEffect
                   7, 1199, 2, 3}); // QVCommand, a frame before the start goes negative
    WadRecord wad = Read(b);
    // The return value is the number of commands decoded into the table.
    ASSERT_EQ(DecodeAnimCommands(wad, 0), 7);
    EXPECT_EQ(wad.Commands.Count, 7);
    struct Row {
        int32_t type, argCount;
        std::vector<int16_t> args;
    } expected[] = {{1, 3, {10, -20, 30}}, {2, 2, {5, 6}}, {3, 0, {}},        {4, 0, {}},
                    {5, 2, {34, 0x1c05}},  {6, 2, {0, 9}}, {7, 3, {-1, 2, 3}}};
    // Skips the two words of the other animation, at 2 bytes each.
    int32_t offset = wad.CommandsOffset + 2 * 2;
    for (size_t j = 0; j < std::size(expected); ++j) {
        const AnimCommandRow& row = wad.Commands.Rows[j];
        EXPECT_EQ(row.CommandType, expected[j].type) << j;
        EXPECT_EQ(row.ArgCount, expected[j].argCount) << j;
        for (size_t k = 0; k < expected[j].args.size(); ++k) EXPECT_EQ(row.Args[k], expected[j].args[k]) << j;
        EXPECT_EQ(row.FileOffset, offset) << j;
        // Each row takes its type word plus one word per argument: Position needs 2 * (1 + 3) = 8
        // bytes and FreeHands needs 2.
        offset += 2 * (1 + row.ArgCount);
    }
    // With only known types, decoding asks nothing.
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(AnimCommandName(5), "Sound");
    // Types outside the known set are named by their number.
    EXPECT_EQ(AnimCommandName(0), "Unknown(0)");
}

TEST(AnimCommands, UnknownTypesAskAndCancelEmptiesTheTable) {
    platform::FakeUi ui;
    WadBuilder b;
    b.AddSlot(0, {WadBuilder::Anim(), WadBuilder::Anim()});
    // Type 9 is unknown; the 3 after it must still be read as the next command.
    b.SetCommands(0, 2, {9, 3});
    b.SetCommands(1, 0, {});
    WadRecord wad = Read(b);
    // Answering Ok keeps decoding, and the unknown command gets no arguments.
    ui.messageAnswers = {platform::MsgResult::Ok};
    ASSERT_EQ(DecodeAnimCommands(wad, 0), 2);
    EXPECT_EQ(ui.Messages().back(), "Error: found unknown AnimCommand (9) in animation 0");
    EXPECT_EQ(ui.shown.back().buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(wad.Commands.Rows[0].CommandType, 9);
    EXPECT_EQ(wad.Commands.Rows[0].ArgCount, 0);
    EXPECT_EQ(wad.Commands.Rows[1].CommandType, 3); // the next word is the next command

    ui.messageAnswers = {platform::MsgResult::Cancel};
    // Cancel returns 0 and leaves the table empty.
    EXPECT_EQ(DecodeAnimCommands(wad, 0), 0);
    EXPECT_EQ(wad.Commands.Count, 0);

    ASSERT_EQ(DecodeAnimCommands(wad, 0), 2); // default answer OK
    // The emptied table replaces the two rows left from the previous call.
    EXPECT_EQ(DecodeAnimCommands(wad, 1), 0); // no commands: the table is emptied
    EXPECT_EQ(wad.Commands.Count, 0);
}

TEST(AnimCommands, DamagedCommandsStopAtTheEndOfTheWordsAndOfTheTable) {
    platform::FakeUi ui;
    WadBuilder b;
    b.AddSlot(0, {WadBuilder::Anim(), WadBuilder::Anim(), WadBuilder::Anim()});
    std::vector<int16_t> many(300, 4);
    b.SetCommands(1, 300, many);
    // Animation 0's words are the last ones stored, so the Position command runs out of words
    // after FreeHands and only one command is decoded.
    b.SetCommands(0, 3, {3, 1, 1, 2}); // the last words: the Position command lacks an argument
    b.Animations[2].NumAnimCommands = 5;
    b.Animations[2].AnimCommandsIndex = 30000; // past the words
    WadRecord wad = Read(b);
    EXPECT_EQ(DecodeAnimCommands(wad, 0), 1);
    // 300 argument-less commands fill the table to its row limit and no further; that limit is 201
    // here.
    EXPECT_EQ(DecodeAnimCommands(wad, 1), kAnimCommandRows);
    EXPECT_EQ(wad.Commands.Count, 201);
    EXPECT_EQ(DecodeAnimCommands(wad, 2), 0);
    // Animation indices outside the record, above or below, decode nothing.
    EXPECT_EQ(DecodeAnimCommands(wad, 7), 0);
    EXPECT_EQ(DecodeAnimCommands(wad, -1), 0);
}
