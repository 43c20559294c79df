// The animation fixer's checks, edits, mesh reassignment and in-place save, and the watcher's
// mesh-tree write.
#include "tavrel/tools/wad/anim_fixer.h"
#include "tavrel/tools/wad/wad_reader.h"
#include "tests/tavrel/tools/wad/wad_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

using namespace tavrel;
using wad_testing::WadBuilder;

namespace {

// Builds the wad bytes from the builder and reads them back into a fresh record.
WadRecord Read(const WadBuilder& b) {
    return wad_testing::ReadBuilt(b);
}

// Slot 0 (two animations), slot 3 (three) and slot 5 (one), with 40 mesh pointers.
WadBuilder Fixed() {
    // The animations get absolute indices 0 and 1 in slot 0, 2 to 4 in slot 3, and 5 in slot 5.
    // Anim's third and fourth arguments appear as StateId and NextAnim in the fixer's texts.
    WadBuilder b;
    b.AddSlot(0, {WadBuilder::Anim(0, 9, 1, 1), WadBuilder::Anim(10, 19, 2, 0)}, 15, 0);
    b.AddSlot(3, {WadBuilder::Anim(0, 9, 1, 3), WadBuilder::Anim(0, 9, 1, 4), WadBuilder::Anim(0, 9, 1, 2)},
              12, 15);
    b.AddSlot(5, {WadBuilder::Anim(0, 9, 1, 5)}, 12, 27);
    for (int32_t k = 0; k < 40; ++k) b.MeshPointers.push_back(1000 + k);
    // Word k of the mesh tree holds 7 * k, so a test can tell which word is read or written.
    b.MeshTreeWords = std::vector<int32_t>(20, 0);
    for (int32_t k = 0; k < 20; ++k) b.MeshTreeWords[size_t(k)] = 7 * k;
    return b;
}

} // namespace

TEST(AnimFixer, ChecksReportTheLastProblemFound) {
    struct Case {
        const char* what;
        void (*change)(WadAnimation&);
        const char* comment;
    } cases[] = {
        {"nothing odd", [](WadAnimation&) {}, "ok"},
        {"inverted", [](WadAnimation& a) { a.FrameStart = 20, a.FrameEnd = 10; }, "Inverted Frame start/end"},
        {"inverted and absent", [](WadAnimation& a) { a.FrameStart = 20, a.FrameEnd = 10, a.FrameSize = 0; },
         "Absent"},
        {"speed 150.0", [](WadAnimation& a) { a.Speed = 9830400; }, "ok"},
        {"speed above 150", [](WadAnimation& a) { a.Speed = 9830401; }, "Very high Speed"},
        {"negative accel", [](WadAnimation& a) { a.Accel = -9830401; }, "Very high Accel"},
        {"side speed", [](WadAnimation& a) { a.SpeedSide = 1; }, "Present SpeedSide"},
        {"huge side accel", [](WadAnimation& a) { a.AccelSide = 9830401; }, "Huge AccelSide value"},
        {"next in another slot and absent", [](WadAnimation& a) { a.NextAnim = 5, a.FrameSize = 0; },
         "Invalid Next Animation Index"},
    };
    // Each case starts from a fresh builder and changes only animation 3, which is slot 3's second
    // animation.
    for (const Case& c : cases) {
        WadBuilder b = Fixed();
        c.change(b.Animations[3]);
        WadRecord wad = Read(b);
        // When several problems exist, the comment names the one checked last. Inverted frames
        // lose to Absent, and Absent loses to the next-animation check. The speed limit is 150 *
        // 65536 = 9830400, and it applies to negative values by magnitude.
        EXPECT_EQ(CheckAnimation(wad, 3), c.comment) << c.what;
    }
    WadRecord wad = Read(Fixed());
    EXPECT_EQ(OwnerOf(wad, 3).Slot, 3);
    EXPECT_EQ(OwnerOf(wad, 3).Index, 1);
    // NextAnim 4 is shown relative to slot 3's first animation, 2, so the line reads 2. The last
    // four columns are the fixed-point fields.
    EXPECT_EQ(FixerLine(wad, 3),
              "   3     3    1   2     1  10   1      0      9        0.0        0.0        0.0"
              "        0.0  ok");
    // Fixed-point values are divided by 65536, so 98304 gives 1.5, right-aligned in ten
    // characters.
    EXPECT_EQ(FixerFixedPoint(98304), "       1.5");
}

TEST(AnimFixer, ListsByViewType) {
    platform::FakeUi ui;
    WadBuilder b = Fixed();
    b.Animations[4].Speed = 9830401;
    WadRecord wad = Read(b);
    const auto animations = [](const std::vector<FixerLineItem>& lines) {
        std::vector<int32_t> out;
        for (const auto& l : lines) out.push_back(l.Animation);
        return out;
    };
    // View 0 lists only animations with a problem. Here that is animation 4, whose speed is too
    // high.
    EXPECT_EQ(animations(FixerList(wad, 0, 0, "")), (std::vector<int32_t>{4}));
    // View 1 lists one slot's animations; slot 3 holds 2, 3 and 4.
    EXPECT_EQ(animations(FixerList(wad, 1, 3, "")), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(animations(FixerList(wad, 2, 0, "")).size(), 6u);
    // A slot missing from the wad gives an empty list and an error quoting the text passed in.
    EXPECT_TRUE(FixerList(wad, 1, 6, "  6  $0006: DOG").empty());
    EXPECT_EQ(ui.Messages().back(), "ERROR: Slot   6  $0006: DOG is not present in current wad file");
}

TEST(AnimFixer, UpdateStoresAllEightBoxesOrNone) {
    platform::FakeUi ui;
    WadRecord wad = Read(Fixed());
    const FixerBoxes shown = FixerBoxTexts(wad, 3);
    EXPECT_EQ(shown, (FixerBoxes{"2", "1", "0", "9", "0.0", "0.0", "0.0", "0.0"}));

    // The next box is relative to slot 3's start. "$1A" is hex for 26, and a comma works as a
    // decimal point. Fixed-point boxes are scaled by 65536: 1.5 gives 98304, -0.25 gives -16384
    // and 2 gives 131072.
    FixerBoxes typed = {"0", "$1A", "3", "8", "1,5", "1.5", "-0.25", "2"};
    ASSERT_TRUE(UpdateAnimation(wad, 3, typed, shown));
    const WadAnimation& a = wad.Animations[3];
    EXPECT_EQ(a.NextAnim, 2); // slot 3 starts at 2
    EXPECT_EQ(a.StateId, 26);
    EXPECT_EQ(a.FrameStart, 3);
    EXPECT_EQ(a.FrameEnd, 8);
    EXPECT_EQ(a.Speed, 98304);
    EXPECT_EQ(a.Accel, 98304);
    EXPECT_EQ(a.SpeedSide, -16384);
    EXPECT_EQ(a.AccelSide, 131072);
    EXPECT_TRUE(wad.AnimationsChanged);

    struct Bad {
        size_t box;
        const char* text;
        const char* message;
    } bad[] = {
        {1, "40000", "Value out of range: 40000"},
        {2, "abc", "ERROR: text 'abc' is not a valid decimal value"},
        {3, "", "ERROR: missing numeric value. The field is empty"},
        {4, "1.2.3", "Invalid floating point value: 1.2.3"},
        {7, "40000", "Value out of range: 40000"},
    };
    // One bad box rejects the whole update. Each case starts from a fresh record so the check of
    // nothing stored has a clean baseline.
    for (const Bad& c : bad) {
        WadRecord fresh = Read(Fixed());
        FixerBoxes boxes = {"1", "5", "1", "2", "3", "3", "3", "3"};
        boxes[c.box] = c.text;
        EXPECT_FALSE(UpdateAnimation(fresh, 3, boxes, shown)) << c.text;
        EXPECT_EQ(ui.Messages().back(), c.message);
        // After a rejected update the animation still equals a fresh read, so no box was stored
        // before the bad one was found.
        EXPECT_EQ(fresh.Animations[3], Read(Fixed()).Animations[3]) << "nothing stored for " << c.text;
        EXPECT_FALSE(fresh.AnimationsChanged);
    }
}

TEST(AnimFixer, NextAnimationChangesOnlyWhenItsBoxIsTyped) {
    platform::FakeUi ui;
    // Animation 3 (slot 3, first 2) whose NextAnim 5 lies in slot 5: the box shows index 0 there.
    const auto odd = [] {
        // NextAnim 5 is slot 5's animation. Counted from slot 3's start of 2, it shows as 0 in the
        // box.
        WadRecord wad = Read(Fixed());
        wad.Animations[3].NextAnim = 5;
        return wad;
    };
    struct Case {
        const char* typed;
        int16_t next;
        const char* comment;
    } cases[] = {
        {"0", 5, "Invalid Next Animation Index"}, // untouched: only the speed changes
        {" 0 ", 5, "Invalid Next Animation Index"},
        {"$0", 2, "ok"}, // typed: counted in the own slot
        {"$2", 4, "ok"},
        {"3", 5, "Invalid Next Animation Index"},
    };
    // The next box is parsed only when its text differs from the shown text. "0" and " 0 " count
    // as unchanged, so the out-of-slot 5 stays. "$0" and "$2" are read as hex and give 2 + 0 and 2
    // + 2. "3" gives 2 + 3 = 5, which lies past slot 3's three animations.
    for (const Case& c : cases) {
        WadRecord wad = odd();
        const FixerBoxes shown = FixerBoxTexts(wad, 3);
        ASSERT_EQ(shown[0], "0");
        FixerBoxes typed = shown;
        typed[0] = c.typed;
        typed[4] = "2";
        ASSERT_TRUE(UpdateAnimation(wad, 3, typed, shown)) << c.typed;
        EXPECT_EQ(wad.Animations[3].NextAnim, c.next) << c.typed;
        // The speed box is stored whatever happens to the next box: "2" * 65536 = 131072.
        EXPECT_EQ(wad.Animations[3].Speed, 131072) << c.typed;
        EXPECT_EQ(CheckAnimation(wad, 3), c.comment) << c.typed;
    }
    // Another field's edit leaves a NextAnim of the own slot as it is.
    WadRecord wad = Read(Fixed());
    FixerBoxes typed = FixerBoxTexts(wad, 3);
    typed[4] = "2";
    // An unchanged next box leaves an in-slot NextAnim untouched when another box is edited.
    ASSERT_TRUE(UpdateAnimation(wad, 3, typed, FixerBoxTexts(wad, 3)));
    EXPECT_EQ(wad.Animations[3].NextAnim, Read(Fixed()).Animations[3].NextAnim);
}

TEST(AnimFixer, ReassignCopiesTheSmallerMeshCount) {
    platform::FakeUi ui;
    WadRecord wad = Read(Fixed());
    // The first slot is the target and the second is the source.
    EXPECT_FALSE(ReassignMeshes(wad, 3, "slot3", 0, "slot0"));
    EXPECT_FALSE(wad.MeshPointersChanged);
    // Slot 0's fixed pointer slots 120 to 134 lie past this wad's 40 pointers: refused.
    EXPECT_TRUE(ui.ShowedMessageContaining("lie outside the mesh pointers"));

    WadBuilder big = Fixed();
    // With 140 pointers, slot 0's pointers from 120 on exist, so the copy can go ahead.
    for (int32_t k = 40; k < 140; ++k) big.MeshPointers.push_back(1000 + k);
    wad = Read(big);
    ui.messageAnswers = {platform::MsgResult::Ok};
    // The source has 15 meshes and the target 12, so after Ok only 12 are copied.
    ASSERT_TRUE(ReassignMeshes(wad, 3, "slot3", 0, "slot0"));
    EXPECT_TRUE(ui.ShowedMessageContaining("The slot0 has 15 meshes, while the slot3 has 12 meshes\r\n"
                                           "Do you want copy at least 12 ?"));
    EXPECT_EQ(ui.Messages().back(), "Performed copying of 12 from slot0 slot, to slot3 slot");
    // Slot 0's pointers 120 to 131 land in slot 3's places 15 to 26.
    for (int32_t k = 0; k < 12; ++k) EXPECT_EQ(wad.MeshPointers[size_t(15 + k)], 1120 + k);
    // Slot 5's first pointer, just past slot 3's twelve, keeps its value.
    EXPECT_EQ(wad.MeshPointers[27], 1027);
    EXPECT_TRUE(wad.MeshPointersChanged);

    EXPECT_FALSE(ReassignMeshes(wad, 3, "a", 3, "a"));
    EXPECT_EQ(ui.Messages().back(), "Error: Source Slot is the same of Target Slot");
    // A missing target slot is reported by the name given for it.
    EXPECT_FALSE(ReassignMeshes(wad, 6, "dog", 5, "bat"));
    EXPECT_EQ(ui.Messages().back(), "Error: the slot dog is missing in current wad");
}

TEST(AnimFixer, SaveChangesOnlyTheCountWordsAndRecordsInPlace) {
    wad_testing::WadWorld world;
    WadBuilder b = Fixed();
    for (int32_t k = 40; k < 140; ++k) b.MeshPointers.push_back(1000 + k);
    std::string path = world.WriteWad("fix.wad", b);
    const std::string before = world.dir.Read("trle/graphics/wads/fix.wad");
    WadRecord wad;
    ASSERT_TRUE(ReadWadAnimations(path, wad));

    FixerBoxes boxes = FixerBoxTexts(wad, 3);
    boxes[4] = "2.5";
    ASSERT_TRUE(UpdateAnimation(wad, 3, boxes, FixerBoxTexts(wad, 3)));
    world.ui.messageAnswers = {platform::MsgResult::Ok};
    ASSERT_TRUE(ReassignMeshes(wad, 3, "t", 0, "s"));
    // The save writes over the file it was read from and clears both change flags.
    ASSERT_TRUE(SaveFixerChanges(wad));
    EXPECT_EQ(world.ui.Messages().back(), "Updated file wad: " + path);
    EXPECT_FALSE(wad.HasUnsavedChanges());

    const std::string after = world.dir.Read("trle/graphics/wads/fix.wad");
    ASSERT_EQ(after.size(), before.size());
    std::vector<size_t> changed;
    for (size_t k = 0; k < after.size(); ++k)
        if (after[k] != before[k]) changed.push_back(k);
    ASSERT_FALSE(changed.empty());
    // Animation 3's record starts after the 4-byte count and three 40-byte records; Speed sits 8
    // bytes into it.
    const size_t speed = b.AnimationsOffset() + 4 + 40 * 3 + 8;
    // Slot 3's pointers start after the 4-byte count and 15 pointers of 4 bytes each.
    const size_t pointers = b.MeshPointersOffset() + 4 + 4 * 15;
    for (size_t k : changed)
        EXPECT_TRUE((k >= speed && k < speed + 4) || (k >= pointers && k < pointers + 4 * 12)) << k;
    WadRecord again;
    ASSERT_TRUE(ReadWadAnimations(path, again));
    EXPECT_EQ(again.Animations, wad.Animations);
    EXPECT_EQ(again.MeshPointers, wad.MeshPointers);

    // A file changed since it was read is not written, and the edit stays pending.
    boxes[4] = "3";
    ASSERT_TRUE(UpdateAnimation(wad, 3, boxes, FixerBoxTexts(wad, 3)));
    // Appending a byte makes the file differ from what was read, so the save must refuse.
    world.dir.Write("trle/graphics/wads/fix.wad", after + "x");
    EXPECT_FALSE(SaveFixerChanges(wad));
    EXPECT_TRUE(wad.AnimationsChanged);
    EXPECT_TRUE(world.ui.Messages().back().starts_with("ERROR: the wad file was not updated: "));
    // The refused save left the file as it was written here.
    EXPECT_EQ(world.dir.Read("trle/graphics/wads/fix.wad"), after + "x");
}

TEST(AnimFixer, AskBeforeLeavingSavesDropsOrStays) {
    wad_testing::WadWorld world;
    std::string path = world.WriteWad("ask.wad", Fixed());
    WadRecord wad;
    ASSERT_TRUE(ReadWadAnimations(path, wad));
    // With no pending changes the function returns true and asks nothing.
    EXPECT_TRUE(AskBeforeLeavingFixer(wad, "ask.wad")); // nothing changed: no question
    EXPECT_TRUE(world.ui.shown.empty());

    wad.AnimationsChanged = true;
    wad.MeshPointersChanged = true;
    world.ui.messageAnswers = {platform::MsgResult::Cancel};
    // Cancel keeps the user in the fixer, returning false and keeping the changes pending.
    EXPECT_FALSE(AskBeforeLeavingFixer(wad, "ask.wad"));
    EXPECT_EQ(world.ui.Messages().back(),
              "Warning current wad: ask.wad it has been changed:  Changed mesh "
              "pointers. Changed animation data.\r\nDo you wish save the changes on "
              "disk file?");
    EXPECT_TRUE(wad.HasUnsavedChanges());
    world.ui.messageAnswers = {platform::MsgResult::No};
    // No lets the user leave and drops the pending changes without writing them.
    EXPECT_TRUE(AskBeforeLeavingFixer(wad, "ask.wad"));
    EXPECT_FALSE(wad.HasUnsavedChanges());
}

TEST(AnimFixer, MeshTreeWordsAreWrittenAtTheirOffsetsWhileTheFileHoldsTheOldWord) {
    wad_testing::WadWorld world;
    const WadBuilder b = Fixed();
    std::string path = world.WriteWad("tree.wad", b);
    const std::string before = world.dir.Read("trle/graphics/wads/tree.wad");
    WadRecord wad;
    ASSERT_TRUE(ReadWadAnimations(path, wad));
    // First index 8, field X: words 9 and 13.
    ASSERT_TRUE(WriteMeshTreeWord(wad, 9, -5));
    // Words are 4 bytes, so word 9 lies at offset 36 and word 13 at offset 52 of the mesh tree.
    ASSERT_TRUE(WriteMeshTreeWord(wad, 13, 77));
    std::string expected = before;
    platform::PutU32At(expected, b.MeshTreeOffset() + 36, static_cast<uint32_t>(-5));
    platform::PutU32At(expected, b.MeshTreeOffset() + 52, 77);
    EXPECT_EQ(world.dir.Read("trle/graphics/wads/tree.wad"), expected);
    // A successful write also updates the record's copy of the word.
    EXPECT_EQ(wad.MeshTreeWords[13], 77);

    // The table holds 20 words, 0 to 19.
    EXPECT_FALSE(WriteMeshTreeWord(wad, 20, 1)); // past the table
    WadRecord stale = wad;
    stale.MeshTreeWords[2] = 999; // not what the file holds
    // The word is written only while the file still holds the record's value for it, so a stale
    // record writes nothing.
    EXPECT_FALSE(WriteMeshTreeWord(stale, 2, 1));
    EXPECT_EQ(world.dir.Read("trle/graphics/wads/tree.wad"), expected);
}
