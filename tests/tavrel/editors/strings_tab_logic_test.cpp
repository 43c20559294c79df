/*
 * Tests the strings tab's pure logic: formatting list lines, converting edit text to stored text,
 * updating, appending, deleting and block-moving extra strings, searching list lines, building
 * file names, and choosing the main language's .dat file. Each test builds a LanguageFile, either
 * with the Extras helper or through ParseLanguageText, and calls one function on it. Refused
 * changes are checked to leave the file equal to a copy taken before the call. The fixture's
 * members are constructed before its constructor body runs, so the state scope already exists when
 * the built-in constants are loaded.
 */
#include "platform/fake_ui.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/editors/strings_tab_logic.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// Ids go in the given order with text "text" plus the id, so Extras({3, 9}) holds 3:"text3" and
// 9:"text9". ExtraCount is set to the vector size because the append and delete checks compare
// that count.
LanguageFile Extras(std::initializer_list<int16_t> ids) {
    LanguageFile file;
    for (int16_t id : ids) file.ExtraStrings.push_back({id, "text" + std::to_string(id)});
    file.ExtraCount = static_cast<int32_t>(file.ExtraStrings.size());
    return file;
}

// Keeps the stored order, so a check can tell whether an operation sorted the strings or left them
// in place.
std::vector<int32_t> Ids(const LanguageFile& file) {
    std::vector<int32_t> ids;
    for (const ExtraString& e : file.ExtraStrings) ids.push_back(e.Id);
    return ids;
}

class StringsLogicTest : public ::testing::Test {
  protected:
    StringsLogicTest() {
        EXPECT_TRUE(CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn));
    }
    StateScope scope;
    BuildContextScope build;
    platform::FakeUi ui;
};

// Numbers are padded to at least three characters. Standard lines show four hex digits and extra
// lines show three, so 4097 (hex 1001) prints as $001.
TEST_F(StringsLogicTest, ListLinesShowNumberHexAndText) {
    EXPECT_EQ(FormatStandardStringLine(12, "Tomb"), " 12  $000C: Tomb");
    EXPECT_EQ(FormatStandardStringLine(1234, "x"), "1234  $04D2: x");
    EXPECT_EQ(FormatExtraStringLine({5, "Key"}), "  5  $005: Key");
    EXPECT_EQ(FormatExtraStringLine({4097, "Far"}), "4097  $001: Far") << "only the last three digits";

    LanguageFile file;
    ASSERT_TRUE(ParseLanguageText(
        "[Strings]\r\nA\r\nB\r\n[PSXStrings]\r\nC\r\n[PCStrings]\r\n[ExtraQV]\r\n7: Seven\r\n", "english.txt",
        file, {}));
    // Section 1 is [PSXStrings]. C gets key 2 because numbering runs on from A=0 and B=1 in
    // [Strings]. For the [ExtraQV] section (3, with the extra flag) the key is the string's own
    // id, 7.
    const auto psx = BuildStringListLines(file, 1, false);
    ASSERT_EQ(psx.size(), 1u);
    EXPECT_EQ(psx[0].Key, 2);
    EXPECT_EQ(psx[0].Text, "  2  $0002: C");
    EXPECT_TRUE(BuildStringListLines(file, 2, false).empty());
    EXPECT_TRUE(BuildStringListLines(file, 5, false).empty()) << "a section the file did not have";
    const auto extra = BuildStringListLines(file, 3, true);
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].Key, 7);
}

TEST_F(StringsLogicTest, EditTextRoundTripAndBinaryUpperCase) {
    // Both \n and \N become CRLF on the way in. On the way out the text is trimmed of outer blanks
    // and its lines are joined with \n.
    EXPECT_EQ(StoredToEditText("one\\ntwo\\Nthree"), "one\r\ntwo\r\nthree");
    EXPECT_EQ(EditToStoredText("  one\r\ntwo  "), "one\\ntwo");
    EXPECT_EQ(ExtraEditText({3, "a\\nb"}), "3: a\r\nb");

    LanguageFile file;
    file.Strings = {"Tomb", "Old"};
    std::string error;
    // Only text starting with & is upper-cased; the string at index 2 does not exist, so that
    // update fails.
    ASSERT_TRUE(UpdateStandardString(file, 1, "&4a0b", error));
    EXPECT_EQ(file.Strings[1], "&4A0B");
    ASSERT_TRUE(UpdateStandardString(file, 0, " tomb gate\r\nsecond ", error));
    EXPECT_EQ(file.Strings[0], "tomb gate\\nsecond") << "only binary strings change case";
    EXPECT_FALSE(UpdateStandardString(file, 2, "x", error));
    // Lines the file would skip or read as a header would renumber every later string.
    for (const char* lost : {"   ", "; note", "[extraqv]", "[PCStrings]"}) {
        EXPECT_FALSE(UpdateStandardString(file, 0, lost, error)) << lost;
        EXPECT_EQ(error, GetUiText(766));
    }
    EXPECT_EQ(file.Strings[0], "tomb gate\\nsecond");

    LanguageFile extras = Extras({5});
    int32_t key = -1;
    // The new id is read before the colon and returned in key; blanks around the text are trimmed
    // before the binary upper-casing.
    ASSERT_TRUE(UpdateExtraString(extras, 5, "5:  &ff0a ", key, error));
    EXPECT_EQ(extras.ExtraStrings[0].Text, "&FF0A");
}

TEST_F(StringsLogicTest, ExtraUpdateRefusesBadNumbersAndTakenIndices) {
    const std::string needsIndex = GetUiText(300);
    struct Case {
        const char* edit;
        std::string expected; // a part of the message
    };
    // Each refused case starts from ids {3, 9} and edits id 3, so "9:" clashes with the existing
    // "text9".
    const Case refused[] = {{"no colon here", needsIndex},
                            {"word: text", needsIndex},
                            {": text", needsIndex},
                            {"40000: text", GetUiText(760, "40000")},
                            {"-1: text", GetUiText(760, "-1")},
                            {"9: text", "already used by string: \"text9\""}};
    for (const Case& c : refused) {
        LanguageFile file = Extras({3, 9});
        const LanguageFile before = file;
        int32_t key = -1;
        std::string error;
        EXPECT_FALSE(UpdateExtraString(file, 3, c.edit, key, error)) << c.edit;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.edit << " gave " << error;
        EXPECT_EQ(file, before) << c.edit;
    }

    LanguageFile file = Extras({3, 9, 12});
    int32_t key = -1;
    std::string error;
    // 10.5 rounds to 10, which falls between 9 and 12. The entry for 3 is replaced and the list is
    // re-sorted to 9, 10, 12.
    ASSERT_TRUE(UpdateExtraString(file, 3, "10.5: moved", key, error)) << error;
    EXPECT_EQ(key, 10) << "rounded, halves to even";
    EXPECT_EQ(Ids(file), (std::vector<int32_t>{9, 10, 12})) << "a changed number sorts the strings";
    EXPECT_EQ(file.ExtraStrings[1].Text, "moved");
    // The old index must already exist; 4 is absent, so the refusal reports an internal error.
    EXPECT_FALSE(UpdateExtraString(file, 4, "4: x", key, error)) << "the old index must exist";
    EXPECT_NE(error.find("INTERNAL ERROR"), std::string::npos);
}

// Append takes the highest id plus one: {0, 1, 7} gives 8, and an empty file gives 0. When the
// highest id is already 32767, append fails and adds nothing.
TEST_F(StringsLogicTest, AddTakesTheNextNumberAndDeleteClosesTheGap) {
    LanguageFile file = Extras({0, 1, 7});
    int32_t id = -1;
    std::string error;
    ASSERT_TRUE(AppendExtraString(file, id, error));
    EXPECT_EQ(id, 8);
    EXPECT_EQ(file.ExtraStrings.back(), (ExtraString{8, ""}));
    EXPECT_EQ(file.ExtraCount, 4);

    LanguageFile empty;
    ASSERT_TRUE(AppendExtraString(empty, id, error));
    EXPECT_EQ(id, 0);

    LanguageFile full = Extras({2, 32767});
    EXPECT_FALSE(AppendExtraString(full, id, error));
    EXPECT_EQ(full.ExtraStrings.size(), 2u) << "no number past 32767";

    // Deletion goes by id, not by position: removing 1 leaves 0, 7 and 8 unchanged, and a second
    // delete of 1 finds nothing.
    ASSERT_TRUE(DeleteExtraString(file, 1, error));
    EXPECT_EQ(Ids(file), (std::vector<int32_t>{0, 7, 8}));
    EXPECT_EQ(file.ExtraCount, 3);
    EXPECT_FALSE(DeleteExtraString(file, 1, error));
    EXPECT_NE(error.find("can't find extra qv string with index=1"), std::string::npos);
}

TEST_F(StringsLogicTest, BlockMoveChecksConflictsAndKeepsTheOrder) {
    std::string error;
    bool severe = false;
    LanguageFile file = Extras({3, 4, 5, 9});
    const LanguageFile before = file;

    // Moving 3..5 to 8 would cover 8..10, and id 9 lies outside the block, so the move is refused
    // as severe and nothing changes.
    EXPECT_FALSE(MoveExtraStringBlock(file, 3, 5, 8, error, severe));
    EXPECT_TRUE(severe);
    EXPECT_EQ(error, "Error: in the new block there should be a conflict with the string 9:text9");
    EXPECT_EQ(file, before);

    // The following lines are rejected: a destination equal to the start, a start after the end,
    // 32766 + 2 = 32768 past the last number, and a negative destination.
    EXPECT_FALSE(MoveExtraStringBlock(file, 3, 5, 3, error, severe));
    EXPECT_EQ(error, "Same index from start to end index");
    EXPECT_FALSE(MoveExtraStringBlock(file, 5, 3, 20, error, severe)) << "a block that ends before it begins";
    EXPECT_FALSE(MoveExtraStringBlock(file, 3, 5, 32766, error, severe)) << "past the last extra number";
    EXPECT_FALSE(MoveExtraStringBlock(file, 3, 5, -2, error, severe)) << "below 0";
    EXPECT_EQ(file, before);

    // The block lands on 10..12 and each moved entry keeps its place in the vector, so the order
    // is 10, 11, 12, 9 rather than sorted.
    ASSERT_TRUE(MoveExtraStringBlock(file, 3, 5, 10, error, severe)) << error;
    EXPECT_EQ(Ids(file), (std::vector<int32_t>{10, 11, 12, 9})) << "moved, not sorted";
    EXPECT_EQ(file.ExtraStrings[0].Text, "text3");

    // Moving onto its own range (overlap) is no conflict: those strings move too.
    LanguageFile overlap = Extras({3, 4, 5});
    // Moving 3..5 to 4 covers 4..6; ids 4 and 5 belong to the block itself, so they count as no
    // conflict.
    ASSERT_TRUE(MoveExtraStringBlock(overlap, 3, 5, 4, error, severe));
    EXPECT_EQ(Ids(overlap), (std::vector<int32_t>{4, 5, 6}));
}

// Matching ignores case and never wraps. From row 3, the search with both flags false finds "Tomb"
// at row 1, while the call with the last flag true finds nothing.
TEST_F(StringsLogicTest, SearchGoesFromTheSelectionInEitherDirection) {
    const std::vector<std::string> lines = {"  0  $0000: Hero", " 12  $000C: Tomb", " 13  $000D: Key",
                                            " 14  $000E: tomb door"};
    EXPECT_EQ(SearchStringLines(lines, "tomb", -1, true, true), 1);
    EXPECT_EQ(SearchStringLines(lines, "TOMB", 1, false, true), 3);
    EXPECT_EQ(SearchStringLines(lines, "tomb", 3, false, true), -1) << "no wrapping";
    EXPECT_EQ(SearchStringLines(lines, "tomb", 3, false, false), 1);
    EXPECT_EQ(SearchStringLines(lines, "tomb", 1, false, false), -1);
    EXPECT_EQ(SearchStringLines(lines, "$000D", -1, false, false), 2)
        << "no selection searches from the start";
    EXPECT_EQ(SearchStringLines(lines, "gone", -1, true, true), -1);
}

// Standard strings are copied with a # prefix and extra strings with a ! prefix.
TEST_F(StringsLogicTest, IndexTextsReferencesAndFileNames) {
    EXPECT_EQ(CopyIndexText(false, 12), "#12");
    EXPECT_EQ(CopyIndexText(true, 5), "!5");

    // The reference is the @ word ending in .txt (any case) after the colon; a .txt that comes
    // before the @ yields none.
    EXPECT_EQ(ExternalFileReference("  5  $005: @intro.txt"), "@intro.txt");
    EXPECT_EQ(ExternalFileReference("  5  $005: @Intro.TXT and more"), "@Intro.TXT");
    EXPECT_EQ(ExternalFileReference("  5  $005: mail.txt @home"), "") << ".txt before the @";
    EXPECT_EQ(ExternalFileReference("  5  $005: plain"), "");
    EXPECT_EQ(ExternalFileName("@intro.txt"), "intro.txt");
    // Names holding a parent step, a separator, a leading slash or a drive, as well as a bare @,
    // give an empty name.
    for (const char* bad : {"@../secret.txt", "@sub\\x.txt", "@/etc/x.txt", "@C:x.txt", "@"})
        EXPECT_EQ(ExternalFileName(bad), "") << bad;

    EXPECT_EQ(BinaryStringFileName("door"), "door.txt");
    EXPECT_EQ(BinaryStringFileName("door.TXT"), "door.TXT");
    // The section's brackets become spaces in the export file name.
    EXPECT_EQ(StringsExportFileName("english", "[ExtraQV]"), "List_english_ ExtraQV .txt");
}

// Only .dat files directly in the folder and named after another of the script's languages (any
// case) are deleted. Subfolders, unknown names and other files stay; SCRIPT.DAT stays even though
// "script" is in the list. The chosen language, trimmed to "German", gets its .dat copied from the
// script subfolder.
TEST_F(StringsLogicTest, MainLanguageDeletesOnlyTheOtherLanguagesDatFilesOfTheLevelEditorFolder) {
    TempDir dir;
    dir.Write("trle/english.dat", "e");
    dir.Write("trle/SCRIPT.DAT", "s");
    dir.Write("trle/French.DAT", "f");
    dir.Write("trle/x.dat", "a plug-in's");
    dir.Write("trle/spanish.dat", "not a language of this script");
    dir.Write("trle/notes.txt", "n");
    dir.Write("trle/script/german.dat", "g");
    dir.Write("trle/script/english.dat", "e");
    dir.Write("trle/sub/english.dat", "o");
    const std::vector<std::string> languages = {"english", "german", "french", "script"};
    ApplyMainLanguage(dir / "trle", "German ", languages);
    EXPECT_FALSE(dir.Exists("trle/english.dat"));
    EXPECT_FALSE(dir.Exists("trle/French.DAT"));
    EXPECT_TRUE(dir.Exists("trle/SCRIPT.DAT"));
    EXPECT_TRUE(dir.Exists("trle/x.dat"));
    EXPECT_TRUE(dir.Exists("trle/spanish.dat"));
    EXPECT_TRUE(dir.Exists("trle/notes.txt"));
    EXPECT_TRUE(dir.Exists("trle/script/english.dat"));
    EXPECT_TRUE(dir.Exists("trle/sub/english.dat"));
    EXPECT_EQ(dir.Read("trle/German.dat"), "g") << "copied from the script folder";

    // An empty folder, a name that is not a language, and an empty language list each change
    // nothing.
    ApplyMainLanguage("", "german", languages);         // no folder: nothing anywhere
    ApplyMainLanguage(dir / "trle", "../x", languages); // not a language name
    ApplyMainLanguage(dir / "trle", "english", {});     // no languages: nothing deleted
    EXPECT_TRUE(dir.Exists("trle/German.dat"));
}

} // namespace
