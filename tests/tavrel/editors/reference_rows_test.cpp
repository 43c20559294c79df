/*
 * Checks the reference tab's data layer without any widgets. The free Format* functions turn one
 * record or one text line into a fixed-width row and report whether the line could be parsed.
 * ReferenceList::Fill then builds rows for one category from TavrelState and the help files in the
 * program folder, and the per-row accessors (ValueText, NameText, Description, Sound,
 * ExpandInfoFileName), Search and ListExportText all read those rows. The fixture points the
 * program folder at a temporary directory and fills State() with small tables, so each category's
 * output can be checked exactly.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/editors/reference_rows.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// Collects only the visible text of each row, so a whole category can be compared with one vector.
std::vector<std::string> RowTexts(const ReferenceList& list) {
    std::vector<std::string> out;
    for (const ReferenceRow& row : list.Rows()) out.push_back(row.Text);
    return out;
}

TEST(ReferenceRowFormatTest, NumberColumns) {
    // The number is right-aligned in a three-wide column and repeated as four hex digits. A
    // four-digit number such as 1234 fills the column, with $04D2 being 1234 in hex.
    EXPECT_EQ(FormatSlotRow(7, "LARA"), "  7  $0007: LARA");
    EXPECT_EQ(FormatSlotRow(1234, "X"), "1234  $04D2: X");

    SoundRecord sound;
    sound.Name = "DOOR";
    sound.SampleText = "door1 door2";
    // The sound name is padded to a fixed column before the sample text.
    EXPECT_EQ(FormatSoundRow(12, sound), "  12  $000C:  DOOR                     door1 door2");
    sound.Name = std::string(30, 'N');
    // A name longer than the column is kept whole and followed by two blanks, not cut.
    EXPECT_EQ(FormatSoundRow(0, sound), "   0  $0000:  " + std::string(30, 'N') + "  door1 door2");

    struct Case {
        int32_t value;
        const char* row;
    };
    // -1 shows its low sixteen bits as $FFFF, and 65535 still fits the column. 70000 does not, so
    // its number becomes "." and its hex widens to eight digits: 0x11170 is 70000.
    for (const Case& c : {Case{12, "   12  $000C: NAME"}, Case{-1, "   -1  $FFFF: NAME"},
                          Case{65535, "65535  $FFFF: NAME"}, Case{70000, "    .  $00011170: NAME"}}) {
        MnemonicConstant constant{"NAME", c.value, "", 0};
        EXPECT_EQ(FormatConstantRow(constant), c.row) << c.value;
    }
}

TEST(ReferenceRowFormatTest, HelpRowsJoinTheirFirstLines) {
    // The tag is padded to 21 characters. The first line and the next non-blank line are joined
    // with a blank, and the remaining lines keep their CR LF.
    EXPECT_EQ(FormatHelpRow("Fog=", "Syntax: Fog=A\r\n\r\nSets the fog.\r\nMore."),
              "Fog=                 Syntax: Fog=A Sets the fog.\r\nMore.");
    const std::string longTag = "AVeryLongCommandNameIndeed=";
    EXPECT_EQ(FormatHelpRow(longTag, "x"), longTag + " x") << "a long tag is shown whole";
    // The OCB name is padded to 29 characters and then followed by one blank, so the text starts
    // at column 30.
    EXPECT_EQ(FormatOcbRow("LARA", "text"), "LARA" + std::string(25, ' ') + " text");
}

TEST(ReferenceRowFormatTest, ScanCodeAndPlaceholderLines) {
    struct Case {
        const char* line;
        bool scanOk;
        const char* scanRow;
        bool placeOk;
        const char* placeRow;
    };
    // Scan codes parse the number as decimal and show its low byte in hex: 12345 is 0x3039, so
    // ($39), and 123456789 is 0x75BCD15, so ($15). Placeholders parse hex and keep four digits:
    // "12345" gives #2345, and nine digits are refused. A line needs exactly one colon and text
    // after it.
    const Case cases[] = {
        {"1:Esc", true, " 1  ($01) :  Esc", true, "#0001 : Esc"},
        {" 57 :Space", true, "57  ($39) :  Space", false, ""},
        {"FFFE:the item", false, "", true, "#FFFE : the item"},
        {"12345:x", true, "12345  ($39) :  x", true, "#2345 : x"},
        {"a:b:c", false, "", false, ""},
        {"no colon", false, "", false, ""},
        {"x:", false, "", false, ""},
        {"-1:minus", true, "-1  ($FF) :  minus", true, "#FFFF : minus"},
        {"123456789:too big", true, "123456789  ($15) :  too big", false, ""},
    };
    for (const Case& c : cases) {
        std::string row;
        int32_t number = 0;
        EXPECT_EQ(FormatScanCodeRow(c.line, row, number), c.scanOk) << c.line;
        if (c.scanOk) {
            EXPECT_EQ(row, c.scanRow) << c.line;
        }
        // The same row and number variables are reused across both calls, so a failed parse must
        // not be relied on to clear them.
        EXPECT_EQ(FormatPlaceFolderRow(c.line, row, number), c.placeOk) << c.line;
        if (c.placeOk) {
            EXPECT_EQ(row, c.placeRow) << c.line;
        }
    }
}

TEST(ReferenceRowFormatTest, SearchSelectionPrefersWholeTextThenLongestWord) {
    size_t start = 0, length = 0;
    // The whole search text is matched without regard to case and is preferred when found: "FOG
    // colour" starts at 9 and is 10 long.
    ASSERT_TRUE(FindSearchSelection("Sets the FOG colour", "fog colour", start, length));
    EXPECT_EQ(start, 9u);
    EXPECT_EQ(length, 10u);
    // When the whole text is absent, the longest word of the search is selected instead.
    ASSERT_TRUE(FindSearchSelection("the colour of the fog", "fog colour", start, length));
    EXPECT_EQ(start, 4u) << "longest word";
    EXPECT_EQ(length, 6u);
    // "def" and "abc" are both three letters long. The one that comes first in the search text
    // wins, even though "abc" comes first in the row.
    ASSERT_TRUE(FindSearchSelection("abc def", "xy def abc", start, length));
    EXPECT_EQ(start, 4u) << "first of equal length";
    EXPECT_FALSE(FindSearchSelection("nothing here", "fog colour", start, length));
}

class ReferenceListTest : public ::testing::Test {
  protected:
    // Fields are built in declaration order, so dir exists before its folder becomes the program
    // folder. Every Fill below reads the help files written here.
    ReferenceListTest() {
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        TavrelState& state = State();
        state.ObjectsEnums = {{"object_types", {"LARA", "PISTOLS_ANIM", "UZI_ANIM"}},
                              {"STATIC_TYPES", {"PLANT0", "PLANT1", "NUMBER_STATIC_OBJECTS"}}};
        state.Constants.MnemonicConstantTable = {
            {"ENABLED", 1, "The switch value on.", 0},
            {"FOG_RED", 70000, "A red fog\r\nfor volcano levels", 0},
            {"MY_THING", -1, "Something of a plug-in", 1},
        };
        PluginConstants plugin;
        plugin.Name = "Plugin_Fog";
        plugin.PluginId = 1;
        // Plugin OCB names are matched against the help file's names without regard to case, so
        // "animating1" joins ANIMATING1.
        plugin.OcbEntries = {{"animating1", "1: spins"}, {"BIRD", "0: flies around"}};
        state.Constants.PluginConstantsTable = {plugin};
        // Tab-indented lines are details belonging to the unindented line above them.
        state.Constants.BuiltInConstants.DamageEnemyLines = {
            "Soldier: 40 hit points", "\tshot: 30", "\tbutt: 50", "Dog: 20 hit points", "\tbite: 25"};
        // The lines that cannot be parsed are here to show that Fill skips them instead of
        // failing.
        state.Constants.BuiltInConstants.ScanCodeLines = {"1:Esc", "bad line", "57:Space"};
        state.Constants.BuiltInConstants.PlaceFolderLines = {"FFFF:IGNORE", "XYZ:not hex", "FFFE:the item"};
        SoundRecord door;
        door.Name = "DOOR";
        door.SampleText = "door1 door2";
        door.SamplePaths = {"/s/door1.wav", "/s/door2.wav"};
        door.ListLine = "DOOR: door1 door2 VOL:50";
        SoundRecord quiet;
        quiet.Name = "QUIET";
        quiet.ListLine = "QUIET";
        state.Sounds = {door, quiet};
        dir.Write(
            "program/help_new_script_command.txt",
            "header line\r\n#START_TAG#=TriggerGroup=\r\nSyntax: TriggerGroup=Id, Flags\r\n\r\n"
            "Groups triggers that fire together.\r\n"
            "#START_TAG#=AddEffect=\r\nSyntax: AddEffect=Id, Kind\r\nAdds a flame or smoke to an item.\r\n"
            "#START_TAG#=Organizer=\r\nSyntax: Organizer=Id\r\nRuns triggers at given times.\r\n");
        // The My_ file's entry for Organizer replaces the one with the same tag in the main help
        // file.
        dir.Write("program/My_help_new_script_command.txt",
                  "#START_TAG#=Organizer=\r\nSyntax: Organizer=MyId\r\nMy own words.\r\n");
        dir.Write("program/help_ocb_list.txt",
                  "#START_TAG#=LARA\r\nNo OCB.\r\n#START_TAG#=ANIMATING1\r\n0: still\r\n");
    }
    // Clears the override so later tests do not read a temporary folder that has already been
    // deleted.
    ~ReferenceListTest() override { platform::SetProgramFolderOverride(""); }

    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
    ReferenceList list;
};

TEST_F(ReferenceListTest, SlotAndStaticCategories) {
    // Object slots are numbered by their position in the object_types enum.
    list.Fill(kRefObjectSlots, State());
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"  0  $0000: LARA", "  1  $0001: PISTOLS_ANIM",
                                                        "  2  $0002: UZI_ANIM"}));
    std::string value;
    ASSERT_TRUE(list.ValueText(2, value));
    EXPECT_EQ(value, "2");
    EXPECT_EQ(list.NameText(1), "PISTOLS_ANIM");
    EXPECT_EQ(list.Description(1), "");

    list.Fill(kRefStatics, State());
    // The last static, NUMBER_STATIC_OBJECTS, is left out of the list.
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"  0  $0000: PLANT0", "  1  $0001: PLANT1"}));
    EXPECT_EQ(list.NameText(0), "") << "statics have no Copy Name";

    // With no enum to read, Fill leaves the list empty and reports the missing name through the
    // UI.
    State().ObjectsEnums.clear();
    list.Fill(kRefObjectSlots, State());
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(ui.Messages().back(), "INTERNAL ERROR: cann't find 'object_types' in objects.h file");
}

TEST_F(ReferenceListTest, SoundsCategory) {
    list.Fill(kRefSounds, State());
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Rows()[0].Text, "   0  $0000:  DOOR                     door1 door2");
    EXPECT_EQ(list.Description(0), "DOOR: door1 door2 VOL:50");
    EXPECT_EQ(list.NameText(1), "QUIET");
    ASSERT_NE(list.Sound(0), nullptr);
    // The sample count comes from SamplePaths, so a sound with only a name has none. An index past
    // the rows gives null.
    EXPECT_EQ(list.Sound(0)->SampleCount(), 2);
    EXPECT_EQ(list.Sound(1)->SampleCount(), 0);
    EXPECT_EQ(list.Sound(5), nullptr);
}

TEST_F(ReferenceListTest, CommandHelpIsSortedWithOverridesAndExportedInFileOrder) {
    list.Fill(kRefNewCommands, State());
    ASSERT_EQ(list.RowCount(), 3);
    // The rows are sorted by tag, while the order of the help file is TriggerGroup, AddEffect,
    // Organizer.
    EXPECT_EQ(list.Rows()[0].Text,
              "AddEffect=           Syntax: AddEffect=Id, Kind Adds a flame or smoke to an item.");
    EXPECT_EQ(list.Rows()[1].Text, "Organizer=           Syntax: Organizer=MyId My own words.");
    EXPECT_EQ(list.Rows()[2].Text,
              "TriggerGroup=        Syntax: TriggerGroup=Id, Flags Groups triggers that fire together.");
    // TriggerGroup=, the first entry of the file, carries 1, so the numbering starts at one.
    EXPECT_EQ(list.Rows()[2].ItemData, 1) << "item data is the entry's index in the file";
    // The description is the entry's text without the tag line and without any joining.
    EXPECT_EQ(list.Description(1), "Syntax: Organizer=MyId\r\nMy own words.");
    EXPECT_EQ(list.NameText(0), "AddEffect=");
    std::string value;
    EXPECT_FALSE(list.ValueText(0, value)) << "commands have no value to copy";
    // The trailing '=' of the tag becomes a blank in the file name.
    EXPECT_EQ(list.ExpandInfoFileName(1), "info_Organizer .txt");

    // The export follows file order, not the sorted rows. Each tag is underlined by one asterisk
    // per character (13 for TriggerGroup=), and every entry ends with a line of 90 dashes.
    const std::string exported = list.ListExportText();
    const std::string dashes(90, '-');
    EXPECT_TRUE(exported.starts_with(
        "\r\nTriggerGroup=\r\n*************\r\nSyntax: TriggerGroup=Id, Flags\r\n\r\nGroups"))
        << exported;
    EXPECT_NE(exported.find("\r\nOrganizer=\r\n**********\r\nSyntax: Organizer=MyId\r\nMy own words.\r\n" +
                            dashes + "\r\n"),
              std::string::npos);
    EXPECT_LT(exported.find("TriggerGroup="), exported.find("AddEffect="));

    // The old commands' file is missing: reported, list empty.
    list.Fill(kRefOldCommands, State());
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_TRUE(ui.ShowedMessageContaining("ERROR: cann't find file: "));
    EXPECT_TRUE(ui.ShowedMessageContaining("help_old_script_command.txt"));
}

TEST_F(ReferenceListTest, OcbListMergesPluginTexts) {
    // Names from the help file and from the plugin are merged and sorted: ANIMATING1, BIRD, LARA.
    list.Fill(kRefOcbList, State());
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Rows()[0].Text.substr(0, 30), "ANIMATING1" + std::string(20, ' '));
    // The plugin's text comes first under a FROM header, and the help file's text follows under
    // STANDARD OCBs.
    EXPECT_EQ(list.Description(0), "FROM: Plugin_Fog\r\n1: spins\r\n\r\nSTANDARD OCBs:\r\n0: still");
    EXPECT_EQ(list.Description(1), "FROM: Plugin_Fog\r\n0: flies around") << "a slot only the plug-in knows";
    EXPECT_EQ(list.Description(2), "No OCB.");
    EXPECT_EQ(list.NameText(0), "");
}

TEST_F(ReferenceListTest, ConstantsCategory) {
    list.Fill(kRefConstants, State());
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Rows()[1].Text, "    .  $00011170: FOG_RED");
    // A constant whose plugin id matches a plugin is described with that plugin's name in
    // brackets.
    EXPECT_EQ(list.Description(2), "(Plugin_Fog) Something of a plug-in");
    std::string value;
    ASSERT_TRUE(list.ValueText(1, value));
    // The value is copied in decimal even though the row shows only ".".
    EXPECT_EQ(value, "70000");
    EXPECT_EQ(list.NameText(2), "MY_THING");
    EXPECT_EQ(list.ExpandInfoFileName(1), "info_FOG_RED.txt");
    EXPECT_EQ(list.ExpandInfoFileName(2), "info_MY_THING.txt");
}

TEST_F(ReferenceListTest, ListCategoriesOfTheBuiltInConstants) {
    list.Fill(kRefEnemyDamages, State());
    ASSERT_EQ(list.RowCount(), 5);
    // A header line's description runs through its detail lines up to the next header, and every
    // line ends with CR LF.
    EXPECT_EQ(list.Description(0), "Soldier: 40 hit points\r\n\tshot: 30\r\n\tbutt: 50\r\n");
    EXPECT_EQ(list.Description(1), "\tshot: 30\r\n\tbutt: 50\r\n") << "a detail line and those after it";
    EXPECT_EQ(list.Description(4), "\tbite: 25\r\n");

    list.Fill(kRefScanCodes, State());
    // The unparseable middle line gives no row, so "57:Space" becomes row 1.
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{" 1  ($01) :  Esc", "57  ($39) :  Space"}));
    std::string value;
    ASSERT_TRUE(list.ValueText(1, value));
    EXPECT_EQ(value, "57");

    list.Fill(kRefPlaceFolders, State());
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"#FFFF : IGNORE", "#FFFE : the item"}));
    ASSERT_TRUE(list.ValueText(1, value));
    // A placeholder's copied value is the #-prefixed hex with no text after it.
    EXPECT_EQ(value, "#FFFE");
    EXPECT_EQ(list.ListExportText(), "#FFFF : IGNORE\r\n#FFFE : the item\r\n");
}

TEST_F(ReferenceListTest, SearchNeedsEveryWordAndLooksInDescriptionsOnRequest) {
    list.Fill(kRefNewCommands, State());
    // Rows: AddEffect=, Organizer=, TriggerGroup=
    EXPECT_EQ(list.Search("syntax id", -1, SearchDirection::FromTop, false), 0);
    EXPECT_EQ(list.Search("SYNTAX myid", -1, SearchDirection::FromTop, false), 1);
    EXPECT_EQ(list.Search("syntax nowhere", -1, SearchDirection::FromTop, false), -1);
    // Forward and Backward start beside the given row and do not wrap, so they return -1 at either
    // end.
    EXPECT_EQ(list.Search("syntax", 0, SearchDirection::Forward, false), 1);
    EXPECT_EQ(list.Search("syntax", 2, SearchDirection::Forward, false), -1);
    EXPECT_EQ(list.Search("syntax", 2, SearchDirection::Backward, false), 1);
    EXPECT_EQ(list.Search("syntax", 0, SearchDirection::Backward, false), -1);
    EXPECT_EQ(list.Search("syntax", -1, SearchDirection::Backward, false), 0) << "no selection: from the top";
    // A search text that is only blanks has no words and finds nothing.
    EXPECT_EQ(list.Search("   ", -1, SearchDirection::FromTop, false), -1);

    // A word only in a description (the constant's) is found only with descriptions.
    list.Fill(kRefConstants, State());
    EXPECT_EQ(list.Search("volcano", -1, SearchDirection::FromTop, false), -1);
    EXPECT_EQ(list.Search("volcano fog", -1, SearchDirection::FromTop, true), 1);
    // The bracketed plugin name is part of the searched description.
    EXPECT_EQ(list.Search("plugin_fog", -1, SearchDirection::FromTop, true), 2)
        << "the plug-in prefix counts";

    // Sounds show a description but a search never looks in it.
    list.Fill(kRefSounds, State());
    EXPECT_EQ(list.Search("VOL", -1, SearchDirection::FromTop, true), -1);
    // SearchText for sounds ignores the descriptions flag and gives the row text alone.
    EXPECT_EQ(list.SearchText(0, true), list.Rows()[0].Text);
}

TEST(ReferenceControlsTest, ButtonsPerCategory) {
    EXPECT_TRUE(ReferenceControlsFor(kRefSounds).SoundPreview);
    EXPECT_FALSE(ReferenceControlsFor(kRefObjectSlots).InfoShown);
    EXPECT_TRUE(ReferenceControlsFor(kRefObjectSlots).CopyName);
    EXPECT_FALSE(ReferenceControlsFor(kRefStatics).CopyName);
    EXPECT_TRUE(ReferenceControlsFor(kRefStatics).CopyValue);
    EXPECT_FALSE(ReferenceControlsFor(kRefOcbList).CopyValue);
    EXPECT_FALSE(ReferenceControlsFor(kRefEnemyDamages).CopyName);
}

TEST(ReferenceFileNameTest, SpecialCharactersBecomeBlanks) {
    // Slashes, backslashes, colons, control characters and '*' each become one blank, while dots
    // are kept.
    EXPECT_EQ(BlankFileNameChars("a/b\\c:..\x01*"), "a b c ..  ");
}

} // namespace
