// The watcher's views, animation text, output lists and the comparisons across wads.
#include "shared/path_text.h"
#include "tavrel/tools/wad/anim_views.h"
#include "tests/tavrel/tools/wad/wad_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace tavrel;
using wad_testing::WadBuilder;

namespace {

// The default path makes the wad's name come out as tut1 in texts and file names.
WadRecord Read(const WadBuilder& b, const std::string& path = "C:\\wads\\tut1.wad") {
    return wad_testing::ReadBuilt(b, path);
}

// Slot 1 with four animations (the third absent) after slot 0's two; slot 5 without animations.
WadBuilder Watched() {
    // The animations get absolute indices 0 and 1 in slot 0, and 2 to 5 in slot 1, where 4 is
    // absent. Slot 5 has none.
    WadBuilder b;
    b.AddSlot(0, {WadBuilder::Anim(0, 4, 2), WadBuilder::Anim(5, 9, 3)});
    b.AddSlot(1, {WadBuilder::Anim(100, 119, 7, 3), WadBuilder::Anim(120, 129, 2, 2), WadBuilder::Absent(),
                  WadBuilder::Anim(130, 140, 9, 5)});
    b.AddSlot(5, {});
    // Animation 5 gets both state changes, to states 4 and 2, while its own StateId is 9.
    b.StateChanges = {{4, 1, 0}, {2, 1, 0}};
    b.Animations[5].NumStateChanges = 2;
    b.Animations[5].StateChangeIndex = 0;
    // Animation 2, starting at frame 100, gets a Sound at 105 with argument 12, then FreeHands.
    b.SetCommands(2, 2, {5, 105, 12, 3});
    b.SetCommands(3, 1, {6, 125, 5});
    // Animation 5, starting at frame 130, gets two Sounds, at relative frames 1 and 10.
    b.SetCommands(5, 2, {5, 131, 5, 5, 140, 12});
    b.Animations[2].Speed = 98304;
    return b;
}

} // namespace

TEST(AnimViews, PresentAndMissingAnimationsInDecimalAndHex) {
    platform::FakeUi ui;
    WadRecord wad = Read(Watched());
    ViewList present = SlotAnimationsView(wad, 1, "PISTOLS_ANIM", false, NumberBase::Decimal);
    EXPECT_EQ(present.Header, "ABS  Anim  Next  State Frames #CMD  AnimCommands");
    ASSERT_EQ(present.Lines.size(), 3u);
    // Columns are ABS 2, index 0 in the slot, next 3, state 7 and 20 frames (100 to 119), then two
    // commands named in order. ItemData carries the absolute index.
    EXPECT_EQ(present.Lines[0].Text, "  2    0      3    7      20    2   Sound FreeHands ");
    EXPECT_EQ(present.Lines[0].ItemData, 2);
    EXPECT_EQ(present.Lines[2].ItemData, 5);
    ViewList hex = SlotAnimationsView(wad, 1, "PISTOLS_ANIM", false, NumberBase::Hex);
    // In hex the 20 frames show as 0014, and the other numbers are zero-padded too.
    EXPECT_EQ(hex.Lines[0].Text, "002  000    003  007    0014   02   Sound FreeHands ");
    ViewList missing = SlotAnimationsView(wad, 1, "PISTOLS_ANIM", true, NumberBase::Decimal);
    ASSERT_EQ(missing.Lines.size(), 1u);
    // The missing view lists only absent animations: ABS 4 is the slot's third, index 2.
    EXPECT_EQ(missing.Lines[0].Text, "  4    2   MISSING");
    EXPECT_TRUE(SlotAnimationsView(wad, 0, "LARA", true, NumberBase::Decimal).Lines.empty());
    // A slot without animations yields a single explanatory line.
    EXPECT_EQ(SlotAnimationsView(wad, 5, "BAT", false, NumberBase::Decimal).Lines[0].Text,
              "Moveable BAT not present in current wad");
}

TEST(AnimViews, SlotViewsListMoveablesWithTheirRanges) {
    WadRecord wad = Read(Watched());
    const std::vector<std::string> names = {"LARA",         "PISTOLS_ANIM", "UZI_ANIM",
                                            "SHOTGUN_ANIM", "CROSSBOW",     "BAT"};
    // With only present slots, slots 0, 1 and 5 remain out of the six names.
    ViewList present = SlotsView(wad, names, true, NumberBase::Decimal);
    ASSERT_EQ(present.Lines.size(), 3u);
    EXPECT_EQ(present.Lines[1].Text,
              "PISTOLS_ANIM                PRESENT        4    2 ($002) -    5 ($005)");
    EXPECT_EQ(present.Lines[2].Text, "BAT                         PRESENT        0  ");
    // ItemData carries the slot number.
    EXPECT_EQ(present.Lines[2].ItemData, 5);
    ViewList all = SlotsView(wad, names, false, NumberBase::Decimal);
    ASSERT_EQ(all.Lines.size(), 6u);
    EXPECT_EQ(all.Lines[2].Text, "UZI_ANIM                    Missing");
    // In hexadecimal form the count follows it too.
    for (const bool onlyPresent : {true, false})
        EXPECT_EQ(SlotsView(wad, names, onlyPresent, NumberBase::Hex).Lines[1].Text,
                  "PISTOLS_ANIM                PRESENT      004    2 ($002) -    5 ($005)");
}

TEST(AnimViews, StateViewOptionallySearchesTheStateChanges) {
    platform::FakeUi ui;
    WadRecord wad = Read(Watched());
    const auto items = [](const ViewList& v) {
        std::vector<int32_t> out;
        for (const ViewLine& l : v.Lines) out.push_back(l.ItemData);
        return out;
    };
    // Without state changes, only slot 1's animations whose own StateId is 2 are listed: animation
    // 3.
    EXPECT_EQ(items(StateView(wad, 1, 2, false, NumberBase::Decimal)), (std::vector<int32_t>{3}));
    // Searching state changes adds animation 5, whose change to state 2 matches.
    EXPECT_EQ(items(StateView(wad, 1, 2, true, NumberBase::Decimal)), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(items(StateView(wad, 1, 4, true, NumberBase::Decimal)), (std::vector<int32_t>{5}));
    // State changes past the table are not read.
    wad.Animations[5].StateChangeIndex = 1;
    wad.Animations[5].NumStateChanges = 30;
    // From index 1, only the second state change exists; the other 29 claimed entries are past the
    // table and are skipped.
    EXPECT_EQ(items(StateView(wad, 1, 2, true, NumberBase::Decimal)), (std::vector<int32_t>{3, 5}));
}

TEST(AnimViews, CommandSearchMatchesArgumentsAsTheUserMeansThem) {
    platform::FakeUi ui;
    WadRecord wad = Read(Watched());
    struct Case {
        const char* arguments;
        int32_t type;
        std::vector<int32_t> listed;
    } cases[] = {
        {"", 5, {2, 5, 5}},    // two Sound commands in animation 5: listed twice
        {"-1, 12", 5, {2, 5}}, // second argument 12, whatever the first
        {"5", 5, {2, 5}},      // first argument (relative frame) 5, or any argument 5
        {"5", 6, {3}},         // FlipEffect 5 at frame 125 of an animation starting at 120
        {"1, 5, 7", 5, {}},    // more arguments than the command has
        {"", 1, {}},
    };
    // The frame argument is compared relative to the animation's start. Animation 2's Sound is (5,
    // 12) and animation 5's are (1, 5) and (10, 12). So "-1, 12" matches both Sounds ending in 12,
    // and a single "5" matches (5, 12) and (1, 5).
    for (const Case& c : cases) {
        std::vector<int32_t> arguments;
        ASSERT_TRUE(ReadCommandArguments(c.arguments, NumberBase::Decimal, arguments)) << c.arguments;
        std::vector<int32_t> listed;
        for (const ViewLine& l : CommandView(wad, 1, c.type, arguments, NumberBase::Decimal).Lines)
            listed.push_back(l.ItemData);
        EXPECT_EQ(listed, c.listed) << c.arguments << " type " << c.type;
    }
    std::vector<int32_t> arguments;
    EXPECT_FALSE(ReadCommandArguments("3, x", NumberBase::Decimal, arguments));
    // The parameter is counted from 1 in the message.
    EXPECT_EQ(ui.Messages().back(), "Error: non decimal value in 2th parameter");
    EXPECT_FALSE(ReadCommandArguments("G", NumberBase::Hex, arguments));
    EXPECT_EQ(ui.Messages().back(), "Error: non hexadecimal value in 1th parameter");
    ASSERT_TRUE(ReadCommandArguments("1A, -1", NumberBase::Hex, arguments));
    // In hex, "1A" is read as 26, while -1 keeps its value.
    EXPECT_EQ(arguments, (std::vector<int32_t>{26, -1}));
    EXPECT_EQ(CommandView(wad, 5, 5, {}, NumberBase::Decimal).Lines[0].Text,
              "No, animations for current slot");
}

TEST(AnimViews, AnimationTextShowsEveryField) {
    platform::FakeUi ui;
    WadBuilder b = Watched();
    b.StateChanges = {{4, 1, 0}};
    b.Animations[2].NumStateChanges = 1;
    WadRecord wad = Read(b);
    // The text shows animation 2, the first of slot 1, in every field.
    const std::string text = AnimationText(wad, 2, 2, NumberBase::Decimal);
    const int32_t commands = wad.CommandsOffset;
    EXPECT_EQ(text, "AnimationIndex  =   0 (ABS=  2)\r\n"
                    "NextAmimation   =    3\r\n"
                    "State-Id        =    7\r\n"
                    "StateChangeIndex=    0\r\n"
                    "NumStateChanges =    1\r\n"
                    "\tState-Id =    4  NumAnimDispatches=   1  AnimDispatchOff=   0\r\n"
                    "Speed           = 98304 (1.5)\r\n"
                    "Acceleration    =    0 (0.0)\r\n"
                    "SpeedSide       =    0 (0.0)\r\n"
                    "AccelSide       =    0 (0.0)\r\n"
                    "FrameRate       =    1\r\n"
                    "FrameStart      =  100\r\n"
                    "FrameEnd        =  119\r\n"
                    "FrameOffset     =        0\r\n"
                    "FrameSize       =   20\r\n"
                    "FrameNext       =    0\r\n"
                    "AnimCommandsInd =    0\r\n"
                    "NumAnimationCMD =    2\r\n"
                    "\t" +
                        HexPadded(commands, 6) +
                        ":  5:Sound        Args:     5     12  \r\n"
                        "\t" +
                        HexPadded(commands + 6, 6) + ":  3:FreeHands    Args: \r\n");
    // The absent animation 4 gives only MISSING.
    EXPECT_EQ(AnimationText(wad, 4, 2, NumberBase::Decimal), "MISSING");
    EXPECT_EQ(FixedPointText(-2.25), "-2.25");
    // Fixed-point text keeps at most three decimals, so 1/3 shows as 0.333, and trims trailing
    // zeros.
    EXPECT_EQ(FixedPointText(1.0 / 3), "0.333");
}

TEST(AnimViews, OutputListFilesAreNamedByViewAndSafe) {
    OutputNames names;
    names.MainWadPath = "C:\\trle\\graphics\\wads\\tut1.wad";
    names.SecondWadPath = "/home/me/wads/coastal.wad";
    names.State = 2;
    names.SlotName = "LARA";
    names.Animation = 12;
    names.CommandName = "Sound";
    // Names start with the main wad's base name, taken from a backslash path here and a slash path
    // for the second wad, followed by a part chosen by the view number.
    EXPECT_EQ(OutputListFileName(4, names), "tut1_StateId=2.txt");
    EXPECT_EQ(OutputListFileName(5, names), "tut1_Anim_12_present_LARA.txt");
    EXPECT_EQ(OutputListFileName(8, names), "tut1_Compare_tut1_coastal.txt");
    EXPECT_EQ(OutputListFileName(7, names), "tut1_AnimCommand_Sound.txt");
    names.SlotName = "..\\..\\x:/y\x01";
    // The slot name's dots, separators, colon and control byte do not reach the file name.
    EXPECT_EQ(OutputListFileName(0, names), "tut1_Anim_____x__y_.txt");
    ViewList list{"HEAD", {{"a", 0}, {"b", 1}}};
    // The header and the lines are framed by two 24-dash rules and joined by CRLF, with no CRLF
    // after the last rule.
    EXPECT_EQ(OutputListText(list),
              "HEAD\r\n" + std::string(24, '-') + "\r\na\r\nb\r\n" + std::string(24, '-'));
}

TEST(AnimViews, ComparisonLabelsFollowTheirOrderAndCount) {
    platform::FakeUi ui;
    WadBuilder base;
    base.AddSlot(0, {WadBuilder::Anim(0, 9, 1, 0)});
    base.SetCommands(0, 1, {5, 3, 40});
    struct Case {
        const char* what;
        void (*change)(WadBuilder&);
        bool match;
        const char* findings;
    } cases[] = {
        {"identical", [](WadBuilder&) {}, true, "PERFECT MATCHING"},
        {"three fields",
         [](WadBuilder& b) {
             b.Animations[0].Speed = 1;
             b.Animations[0].Accel = 2;
             b.Animations[0].FrameRate = 3;
         },
         false, "FrameRate Accel Speed "},
        {"four fields",
         [](WadBuilder& b) {
             b.Animations[0].Speed = 1;
             b.Animations[0].Accel = 2;
             b.Animations[0].FrameRate = 3;
             b.Animations[0].StateId = 9;
         },
         false, "NO MATCHING"},
        {"command count",
         [](WadBuilder& b) {
             b.SetCommands(0, 2, {5, 3, 40, 3});
         },
         false, "NAnimCMDs "},
        {"command type",
         [](WadBuilder& b) {
             b.SetCommands(0, 1, {6, 3, 40});
         },
         false, "AnimCommands "},
        {"command argument",
         [](WadBuilder& b) {
             b.SetCommands(0, 1, {5, 3, 41});
         },
         false, "ArgOfAnimCMD "},
        {"frames and next",
         [](WadBuilder& b) {
             // Moving the start from 0 to 2 turns the Sound's absolute frame 3 into relative frame
             // 1, but the frame count stays 10.
             b.Animations[0].FrameStart = 2; // the Sound frame is relative: its argument changes
             b.Animations[0].FrameEnd = 11;
             b.Animations[0].NextAnim = 1;
             b.Animations[0].SpeedSide = 5;
         },
         false, "ArgOfAnimCMD NextAnim SpeedSide "},
        {"frame count", [](WadBuilder& b) { b.Animations[0].FrameEnd = 12; }, false, "CountFrames "},
    };
    // Each case compares animation 0 of the base wad with a changed copy.
    for (const Case& c : cases) {
        WadBuilder other = base;
        c.change(other);
        WadRecord a = Read(base), b = Read(other);
        const Comparison result = CompareAnimations(a, 0, b, 0);
        EXPECT_EQ(result.Match, c.match) << c.what;
        // Up to three differences are named, in the comparison's own order, such as FrameRate
        // before Accel before Speed. Four give NO MATCHING instead.
        EXPECT_EQ(result.Findings, c.findings) << c.what;
        EXPECT_EQ(result.Text, std::string("Present  Present ") + c.findings) << c.what;
    }
    WadBuilder absent = base;
    absent.Animations[0].FrameSize = 0;
    WadRecord a = Read(base), b = Read(absent);
    // An absent animation is only marked Missing; no fields are compared.
    EXPECT_EQ(CompareAnimations(a, 0, b, 0).Text, "Present  Missing ");
    EXPECT_FALSE(CompareAnimations(a, 0, b, 0).Match);
    // Two absent animations count as a match.
    EXPECT_TRUE(CompareAnimations(b, 0, b, 0).Match);
}

TEST(AnimViews, SlotComparisonListsTheLongerSlotsRest) {
    platform::FakeUi ui;
    WadBuilder main, second;
    main.AddSlot(3, std::vector<WadAnimation>(10, WadBuilder::Anim()));
    second.AddSlot(0, {WadBuilder::Anim()});
    second.AddSlot(3, std::vector<WadAnimation>(7, WadBuilder::Anim()));
    WadRecord m = Read(main), s = Read(second, "C:\\wads\\other.wad");
    int32_t last = -5;
    // All ten of the main slot's animations are listed, and the seven both wads hold are compared.
    ViewList view = CompareSlotsView(m, 3, s, 3, NumberBase::Decimal, last);
    ASSERT_EQ(view.Lines.size(), 10u);
    EXPECT_EQ(view.Lines[0].Text, "  0    0  Present  Present PERFECT MATCHING");
    // Past the shorter slot the rows mark the missing side.
    EXPECT_EQ(view.Lines[7].Text, "  7    7  PRESENT  MISSING");
    EXPECT_EQ(view.Lines[9].ItemData, -1);
    // last comes back as 6, the highest index both slots hold.
    EXPECT_EQ(last, 6);
    ViewList reverse = CompareSlotsView(s, 3, m, 3, NumberBase::Decimal, last);
    // The first column counts from the first wad's slot start even where it lacks the animation.
    // In the second wad, slot 3 starts at absolute 1, so index 9 shows as 10.
    EXPECT_EQ(reverse.Lines[9].Text, " 10    9  MISSING  PRESENT");
    const std::string text = CompareText(m, 2, 3, s, 3, NumberBase::Decimal);
    EXPECT_EQ(text.substr(0, 28), "Animation   2 of wad: tut1.w");
    // The second wad's part counts its absolute index from its own slot start, 1, so index 2 is
    // ABS 3.
    EXPECT_NE(text.find("Animation   2 of wad: other.wad\r\n" + std::string(39, '-') +
                        "\r\nAnimationIndex  =   2 (ABS=  3)"),
              std::string::npos);
}

TEST(AnimViews, FolderWalksPassOverTheMainWadAndUnreadableWads) {
    wad_testing::WadWorld world;
    WadBuilder main;
    main.AddSlot(0, {WadBuilder::Anim(), WadBuilder::Anim(0, 5)});
    main.AddSlot(2, {WadBuilder::Anim()});
    // The second animation of slot 0 is absolute 1, the one searched for below.
    WadBuilder same = main; // the second animation of slot 0 matches
    WadBuilder shorter;     // slot 0 has one animation only: not listed
    shorter.AddSlot(0, {WadBuilder::Anim()});
    WadBuilder noSlot; // slot 0 without animations: MISSING SLOT
    noSlot.AddSlot(0, {});
    WadBuilder absent = main; // the animation is absent there: not listed
    absent.Animations[1].FrameSize = 0;
    WadBuilder wrong = main;
    wrong.Version = 7;
    const std::string mainPath = world.WriteWad("main.wad", main);
    world.WriteWad("ALPHA.WAD", same);
    world.WriteWad("beta.wad", shorter);
    world.WriteWad("gamma.wad", noSlot);
    world.WriteWad("delta.wad", absent);
    world.WriteWad("wrong.wad", wrong);
    // A file without the wad extension is not among the files walked.
    world.dir.Write("trle/graphics/wads/notes.txt", "not a wad");

    WadRecord& m = world.scope.state().MainWad;
    std::string path = mainPath;
    ASSERT_TRUE(ReadWadAnimations(path, m));
    std::vector<long> progress;
    std::vector<std::string> shownSecond;
    WalkHooks hooks{[&](long total, long done) { progress.push_back(done * 100 / total); },
                    [&](const std::string& p) { shownSecond.push_back(GetFileName(p)); }};
    WadRecord& work = world.scope.state().SecWad;
    // The walk looks in each other wad for a match to the main wad's animation 1, slot 0's second.
    ViewList found = SearchFolderView(m, 1, 0, 0, work, NumberBase::Decimal, hooks);
    EXPECT_EQ(found.Header, "Wad-File     ABS  Anim Differences");
    // Listed by name order: ALPHA, beta, delta, gamma, main, wrong.
    ASSERT_EQ(found.Lines.size(), 2u);
    EXPECT_EQ(found.Lines[0].Text, "ALPHA          1    1  PERFECT MATCHING");
    // ItemData is the file's place in the walked list, where ALPHA is 0 and gamma is 3.
    EXPECT_EQ(found.Lines[0].ItemData, 0);
    EXPECT_EQ(found.Lines[1].Text, "gamma          -    -  MISSING SLOT");
    EXPECT_EQ(found.Lines[1].ItemData, 3);
    EXPECT_EQ(progress.back(), 0);
    // There is one progress step per wad, six in all with the main wad, and then a last step that
    // puts the bar back to 0.
    EXPECT_EQ(progress.size(), 7u);
    // Only the wads actually read are shown as second wad; the main wad is passed over, and
    // wrong.wad fails its check.
    EXPECT_EQ(shownSecond, (std::vector<std::string>{"ALPHA.WAD", "beta.wad", "delta.wad", "gamma.wad"}));
    EXPECT_TRUE(world.ui.ShowedMessageContaining("File wrong.wad is not a correct wad file"));
    EXPECT_GE(world.ui.doEventsCalls, 6);

    // Only the copies of the main wad, ALPHA and delta, hold slot 2.
    ViewList holders = SlotInFolderView(m, 2, "UZI_ANIM", work, hooks);
    EXPECT_EQ(holders.Header, "Wad files with moveable: UZI_ANIM");
    ASSERT_EQ(holders.Lines.size(), 2u);
    EXPECT_EQ(GetFileName(holders.Lines[0].Text), "ALPHA.WAD");
    EXPECT_EQ(GetFileName(holders.Lines[1].Text), "delta.wad");
    ViewList none = SlotInFolderView(m, 6, "DOG", work, hooks);
    ASSERT_EQ(none.Lines.size(), 1u);
    EXPECT_EQ(none.Lines[0].Text, "NOT FOUND in any wad files of folder: " + world.wads);
    // No wad holding the slot gives a single line naming the folder, with ItemData -1.
    EXPECT_EQ(none.Lines[0].ItemData, -1);
}

TEST(AnimViews, FolderWalkOverManyWadsKeepsFolderOrderAndEndsOnTheLastWadRead) {
    wad_testing::WadWorld world;
    WadBuilder main;
    main.AddSlot(0, {WadBuilder::Anim(), WadBuilder::Anim(0, 5)});
    main.SetCommands(1, 1, {3});
    main.KeyframeWords = {1, 2, 3};
    main.StateChanges = {{2, 1, 0}};
    // The name main sorts before every w file, so the main wad comes first in the walk.
    const std::string mainPath = world.WriteWad("main.wad", main); // first in the folder list

    // More wads than are ever read ahead at a time, the bad ones spread among them.
    std::vector<std::string> expectedLines, expectedMessages, expectedShown, paths;
    std::vector<size_t> messagesBefore = {0, 0}; // at each progress step; the main wad comes first
    std::string lastRead;
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "w%03d", i);
        WadBuilder b = main;
        // The extra keyframe word makes each wad's bytes differ, so the final check can tell which
        // wad the work record holds.
        b.KeyframeWords.push_back(static_cast<int16_t>(i));
        std::string bytes;
        const std::string path = world.wads + "/" + name + ".wad";
        const std::string column = std::string(name) + std::string(9, ' ');
        // Order matters here: a wad matching both the 7 and the 11 rule gets the version error
        // only.
        if (i % 7 == 3) {
            b.Version = 7;
            expectedMessages.push_back("File " + std::string(name) + ".wad is not a correct wad file");
        } else if (i % 11 == 5) {
            bytes = b.Build();
            // Cutting the bytes 5 short of the tail leaves the moveables incomplete, so the read
            // fails with the unhandled-error message.
            bytes.resize(bytes.size() - b.Tail.size() - 5); // the moveables cut short
            expectedMessages.push_back("Unhandled error trying to load wad file: " + path);
        } else {
            if (i % 13 == 0) {
                // With no animation index the slot reads as missing, although the wad is still
                // read and shown.
                b.Moveables[0].AnimIndex = -1;
                expectedLines.push_back(column + "  -    -  MISSING SLOT");
            } else if (i == 20) {
                b.CommandWords[0] = 42;
                expectedMessages.push_back("Error: found unknown AnimCommand (42) in animation 1");
                expectedLines.push_back(column + "  1    1  AnimCommands ");
            } else {
                b.Animations[1].Speed = i % 2;
                // Odd wads differ in Speed only; even ones match.
                expectedLines.push_back(column + "  1    1  " + (i % 2 ? "Speed " : "PERFECT MATCHING"));
            }
            expectedShown.push_back(std::string(name) + ".wad");
            lastRead = path;
        }
        world.dir.Write("trle/graphics/wads/" + std::string(name) + ".wad", bytes.empty() ? b.Build() : bytes);
        // The count pushed after wad i is the one expected at the next progress step, taken before
        // the next wad is handled.
        messagesBefore.push_back(expectedMessages.size());
    }
    // The last step puts the bar back to 0, after every file.

    WadRecord& m = world.scope.state().MainWad;
    std::string path = mainPath;
    ASSERT_TRUE(ReadWadAnimations(path, m));
    std::vector<size_t> messagesAtStep;
    std::vector<std::string> shown;
    WalkHooks hooks{[&](long, long) { messagesAtStep.push_back(world.ui.Messages().size()); },
                    [&](const std::string& p) { shown.push_back(GetFileName(p)); }};
    WadRecord& work = world.scope.state().SecWad;
    const ViewList found = SearchFolderView(m, 1, 0, 0, work, NumberBase::Decimal, hooks);
    std::vector<std::string> lines;
    for (const ViewLine& line : found.Lines) lines.push_back(line.Text);
    EXPECT_EQ(lines, expectedLines);
    EXPECT_EQ(world.ui.Messages(), expectedMessages);
    EXPECT_EQ(shown, expectedShown);
    // Each message came at its file's turn, between the same progress steps as a read in turn.
    EXPECT_EQ(messagesAtStep, messagesBefore);
    ASSERT_EQ(found.Lines.size(), expectedLines.size());
    // The main wad takes place 0 in the folder list, so w000 is 1.
    EXPECT_EQ(found.Lines[0].ItemData, 1); // w000, after the main wad

    // The work record holds the last wad read, whole, as a read of it on its own gives.
    WadRecord alone;
    std::string last = lastRead;
    // Read on its own, the last wad read without failure gives the record the work record must
    // equal.
    ASSERT_TRUE(ReadWadAnimations(last, alone));
    EXPECT_EQ(work.WadPath, lastRead);
    EXPECT_EQ(work.KeyframeWords, alone.KeyframeWords);
    EXPECT_EQ(work.StateChanges, alone.StateChanges);
    EXPECT_EQ(work.Animations, alone.Animations);
    EXPECT_EQ(work.MeshTreeOffset, alone.MeshTreeOffset);

    work = WadRecord{};
    world.ui.shown.clear();
    // Empty hooks are accepted; the view runs without progress or shown callbacks.
    const ViewList holders = SlotInFolderView(m, 0, "LARA", work, {});
    // Every wad that reads holds slot 0, including those whose animation index is -1.
    ASSERT_EQ(holders.Lines.size(), expectedShown.size());
    EXPECT_EQ(GetFileName(holders.Lines.back().Text), GetFileName(lastRead));
    EXPECT_EQ(work.WadPath, lastRead);
    // The version and truncation messages come again, but w020's unknown-command message does not,
    // since this view does not decode commands.
    EXPECT_EQ(world.ui.Messages().size(), expectedMessages.size() - 1) << "no decoding in this view";
}
