/*
 * Checks the editing commands on a MemoryText holding a text and a selection, where each \r\n
 * takes two positions. Most commands act on the selection, or on the line or word around its
 * middle, and report refusals through the UI's messages. The same UI holds the clipboard and the
 * queued answers to input boxes and questions. The column commands write a file, open it through
 * the recording launcher and keep the values in a ColumnMemory that the add-column commands read
 * back.
 */
#include "pennick/editing_commands.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace pennick;

namespace {

std::string Selected(const MemoryText& editor) {
    return editor.SelText();
}

} // namespace

TEST(SelectCurrentLine, SelectsTheWholeLineAroundTheCaret) {
    const std::string longLine = std::string(150, 'x') + "END";
    struct Case {
        std::string text;
        long selStart;
        long selLength;
        std::string line;
        long lineStart;
    };
    // Lines of "first\r\nsecond\r\nthird" start at 0, 7 and 15.
    const std::vector<Case> cases = {
        {"first\r\nsecond\r\nthird", 0, 0, "first", 0},
        {"first\r\nsecond\r\nthird", 5, 0, "first", 0},   // caret at the end of the line
        {"first\r\nsecond\r\nthird", 7, 0, "second", 7},  // caret at the start of the next one
        {"first\r\nsecond\r\nthird", 10, 0, "second", 7}, // inside it
        {"first\r\nsecond\r\nthird", 17, 0, "third", 15}, // last line, no break after it
        {"first\r\nsecond\r\nthird", 20, 0, "third", 15}, // caret at the end of the text
        {"a\r\n\r\nb", 3, 0, "", 3},                      // an empty line
        {"a\r\nb\r\nc", 3, 0, "b", 3},                    // one-character lines
        {"a\r\nb\r\nc", 0, 0, "a", 0},
        {"", 0, 0, "", 0},
        {"first\r\nsecond\r\nthird", 3, 9, "second", 7},      // middle of a selection: 3 + 4
        {"first\r\nsecond\r\nthird", 2, 8, "first", 0},       // 2 + 4 = 6: inside the line break
        {"ab\r\n" + longLine + "\r\nz", 140, 0, longLine, 4}, // a caret deep in a long line
    };
    for (const Case& c : cases) {
        // With a selection the middle counts, rounded down: 3 + 9/2 gives 7, the start of second.
        MemoryText editor(c.text, c.selStart, c.selLength);
        SelectCurrentLine(editor);
        EXPECT_EQ(Selected(editor), c.line) << c.text << " @" << c.selStart << "+" << c.selLength;
        EXPECT_EQ(editor.SelStart(), c.lineStart) << c.text << " @" << c.selStart;
    }
}

TEST(SelectWordAtCaret, SelectsTheIdentifierAroundTheMiddleOfTheSelection) {
    struct Case {
        std::string text;
        long selStart;
        long selLength;
        std::string word;
    };
    const std::vector<Case> cases = {
        {"a b c", 2, 2, "b"},                // the control selected the letter and its blank
        {"foo bar", 0, 4, "foo"},            // "foo " as a double click selects it
        {"foo bar", 4, 3, "bar"},            // the last word has no blank after it
        {"foo bar", 7, 0, "bar"},            // caret at the end: the word before it
        {"x = my_var2+1;", 4, 7, "my_var2"}, // identifier characters only
        {"one\r\ntwo three", 5, 4, "two"},   // on the second line
        {"ab\r\ncd", 1, 4, "cd"},            // the middle falls on the line break
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        MemoryText editor(c.text, c.selStart, c.selLength);
        SelectWordAtCaret(editor);
        EXPECT_EQ(Selected(editor), c.word) << c.text << " @" << c.selStart << "+" << c.selLength;
    }
}

TEST(SelectedLines, BlankSelectionsAreRefusedAndTrailingBlankLinesDropped) {
    platform::FakeUi ui;
    MemoryText blank("x   y", 1, 3);
    // A selection of blanks only counts as no selection and shows the message.
    EXPECT_TRUE(GetSelectedLines(blank).empty());
    EXPECT_TRUE(
        ui.ShowedMessageContaining("No selected text. You have to select a text before using this command"));

    MemoryText editor("  indented\r\nnext  \r\n   \r\n\r\n");
    SelectAllText(editor);
    // Leading and trailing blanks of real lines stay; the blank lines at the end are dropped.
    EXPECT_EQ(GetSelectedLines(editor), (std::vector<std::string>{"  indented", "next  "}));
}

TEST(ClipboardCommands, CopyAddCutPasteAndCutLine) {
    platform::FakeUi ui;
    MemoryText editor("alpha\r\nbeta\r\ngamma", 0, 5);
    CopySelection(editor);
    EXPECT_EQ(ui.clipboard, "alpha");
    editor.SetSelection(7, 4);
    AddSelectionToClipboard(editor);
    // Adding to the clipboard joins the texts with an empty line between.
    EXPECT_EQ(ui.clipboard, "alpha\r\n\r\nbeta");

    editor.SetCaret(9);
    // Caret 9 lies in beta; the line goes with its break.
    CutCurrentLine(editor);
    EXPECT_EQ(ui.clipboard, "beta\r\n");
    EXPECT_EQ(editor.Text(), "alpha\r\ngamma");

    editor.SetCaret(editor.TextLength()); // the last line has no break to take
    CutCurrentLine(editor);
    EXPECT_EQ(ui.clipboard, "gamma");
    EXPECT_EQ(editor.Text(), "alpha\r\n");

    editor.SetSelection(0, 2);
    CutSelection(editor);
    EXPECT_EQ(ui.clipboard, "al");
    // Paste leaves the caret after the inserted text, so the second paste goes at 2: al + al +
    // pha.
    PasteClipboard(editor);
    PasteClipboard(editor);
    EXPECT_EQ(editor.Text(), "alalpha\r\n");

    SelectAllText(editor);
    EXPECT_EQ(editor.SelLength(), editor.TextLength());
}

TEST(Tabulation, AddsAndReducesOneTabALineAndEndsWithABreak) {
    platform::FakeUi ui;
    // "one\r\n" takes 0 to 4 and "\ttwo\r\n" 5 to 10, so 12 characters end after the t of three.
    MemoryText editor("one\r\n\ttwo\r\nthree", 0, 12); // ends inside "three"
    // Each selected line gets a leading tab, and a break goes at the end of the selection,
    // splitting three; the new selection ends after that break.
    AddTabulation(editor);
    EXPECT_EQ(editor.Text(), "\tone\r\n\t\ttwo\r\n\tt\r\nhree");
    EXPECT_EQ(editor.SelText(), "\tone\r\n\t\ttwo\r\n\tt\r\n");

    // Each call takes at most one tab from a line: two calls empty \t\ttwo, and the second finds
    // none before one or t.
    ReduceTabulation(editor);
    ReduceTabulation(editor);
    EXPECT_EQ(editor.Text(), "one\r\ntwo\r\nt\r\nhree");
}

TEST(Filters, ReturnsBecomeMarksAndBack) {
    platform::FakeUi ui;
    MemoryText editor("keep\r\na\r\nb\rc\nd\r\nkeep", 6, 10);
    // Each \r\n in the selection becomes >, and a lone \r or \n is removed.
    ASSERT_EQ(editor.SelText(), "a\r\nb\rc\nd\r\n");
    ToggleReturnsToMarks(editor);
    EXPECT_EQ(editor.Text(), "keep\r\na>bcd>keep");

    editor.SetSelection(6, 6);
    RestoreReturnsFromMarks(editor);
    EXPECT_EQ(editor.Text(), "keep\r\na\r\nbcd\r\nkeep");
}

TEST(ReplaceInSelection, ReplacesWithoutRegardToCaseOnlyInTheSelection) {
    platform::FakeUi ui;
    MemoryText editor("A1\r\na2\r\na3", 0, 8);
    // Answers are the find text, then the replacement; the result shows that @ in the find text
    // matches a line break.
    ui.inputAnswers = {"@", ","};
    ReplaceInSelection(editor);
    EXPECT_EQ(editor.Text(), "A1,a2,a3");

    editor.SetSelection(0, 5);
    ui.inputAnswers = {"a", "xa"}; // the inserted "a" is not searched again
    ReplaceInSelection(editor);
    // A1 and a2 match without regard to case; a3 lies outside the 5-character selection.
    EXPECT_EQ(editor.Text(), "xa1,xa2,a3");

    editor.SetSelection(0, 4);
    ui.inputAnswers = {"XA", ""}; // an empty answer deletes
    ReplaceInSelection(editor);
    EXPECT_EQ(editor.Text(), "1,xa2,a3");

    editor.SetSelection(0, 8);
    ui.inputAnswers = {"xa"}; // Cancel at the replacement leaves the text alone
    ReplaceInSelection(editor);
    EXPECT_EQ(editor.Text(), "1,xa2,a3");

    editor.SetCaret(0);
    ReplaceInSelection(editor);
    EXPECT_TRUE(ui.ShowedMessageContaining("No selected text"));
}

TEST(Print, IndentsEveryLineAfterTheQuestion) {
    platform::FakeUi ui;
    MemoryText editor("one\r\ntwo", 0, 8);
    std::string text;
    ui.messageAnswers = {platform::MsgResult::No};
    // No to the question gives false and fills no text.
    EXPECT_FALSE(PreparePrint(editor, text));
    ui.messageAnswers = {platform::MsgResult::Yes};
    ASSERT_TRUE(PreparePrint(editor, text));
    // Every line gets a leading tab, and no break is added at the end.
    EXPECT_EQ(text, "\tone\r\n\ttwo");

    editor.SetCaret(0);
    EXPECT_FALSE(PreparePrint(editor, text));
    EXPECT_TRUE(ui.ShowedMessageContaining("If you wish print all text, use command Edit->Select all"));
}

TEST(Columns, ExtractWritesTheColumnAndKeepsItInMemory) {
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    testing_support::TempDir dir;
    MemoryText editor("a  b\tc ; comment\r\nd e\r\n");
    SelectAllText(editor);
    ColumnMemory memory{"old"};

    // Column 2 counts from 0, and the empty separator splits on runs of blanks and tabs (a, b, c);
    // the line "d e" has no column 2 and gives no value.
    ui.inputAnswers = {"2", ""};
    ExtractColumn(editor, memory, dir.Path());
    // The old memory is replaced, not extended.
    EXPECT_EQ(memory, (ColumnMemory{"c"}));
    EXPECT_EQ(dir.Read("ExtractedColumn.txt"), "c\r\n");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
    EXPECT_TRUE(ui.ShowedMessageContaining("Tools->Add column from inner memory"));

    // Column 0.5 rounds to 0; a separator of several letters, matched without regard to case.
    editor.SetText("1AND2and3\r\nxandy");
    SelectAllText(editor);
    // "0,5" uses the comma as decimal point.
    ui.inputAnswers = {"0,5", "And"};
    ExtractColumn(editor, memory, dir.Path());
    EXPECT_EQ(memory, (ColumnMemory{"1", "x"}));

    for (const char* bad : {"two", "-1"}) {
        ui.shown.clear();
        ui.inputAnswers = {bad};
        ExtractColumn(editor, memory, dir.Path());
        EXPECT_TRUE(ui.ShowedMessageContaining("Error: the typed text is not a valid decimal number")) << bad;
        EXPECT_EQ(memory, (ColumnMemory{"1", "x"})) << bad;
    }
}

TEST(Columns, AddColumnAppendsValuesToTheFirstLines) {
    platform::FakeUi ui;
    MemoryText editor("l1\r\nl2\r\nl3");
    SelectAllText(editor);
    // Values go after the first lines with a blank between; l3 gets none, and a break is added at
    // the end of the text.
    AddColumnFromMemory(editor, {"v1", "v2"});
    EXPECT_EQ(editor.Text(), "l1 v1\r\nl2 v2\r\nl3\r\n");

    ColumnMemory memory;
    ui.clipboard = "c1\r\n\r\nc3";
    SelectAllText(editor);
    // The clipboard lines, the empty one included, become the memory, and an empty value still
    // adds its blank.
    AddColumnFromClipboard(editor, memory);
    EXPECT_EQ(memory, (ColumnMemory{"c1", "", "c3"}));
    EXPECT_EQ(editor.Text(), "l1 v1 c1\r\nl2 v2 \r\nl3 c3\r\n");
}

TEST(Numbers, DecimalsAreReadWithEitherPoint) {
    double value = 0;
    for (const auto& [text, expected] : std::vector<std::pair<const char*, double>>{
             {"3", 3}, {" 2.5 ", 2.5}, {"2,5", 2.5}, {"+4", 4}, {"-1e1", -10}}) {
        ASSERT_TRUE(ParseDecimal(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Repeated signs or points, letters after the number, and the words inf and nan are all
    // refused.
    for (const char* bad : {"", "  ", "x", "1x", "1.2.3", "++1", "inf", "nan"})
        EXPECT_FALSE(ParseDecimal(bad, value)) << bad;
}
