// The script editor's logic on its own positions (0-based, CR LF counts two).
#include "platform/fake_ui.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/editors/script_editor_model.h"
#include "tavrel/frame/ui_texts.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

ScriptEditorModel Loaded(std::string_view text) {
    ScriptEditorModel model;
    model.LoadText(text);
    return model;
}

std::vector<int32_t> RedLineNumbers(const ScriptEditorModel& model) {
    std::vector<int32_t> lines;
    for (int32_t i = 0; i < model.LineCount(); ++i)
        if (model.IsLineRed(i)) lines.push_back(i);
    return lines;
}

TEST(ScriptEditorModelTest, LoadTurnsLoneBreaksIntoCrLfAndCountsBreaksAsTwo) {
    ScriptEditorModel model = Loaded("a\nb\rc\r\nd");
    EXPECT_EQ(model.Text(), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(model.LineCount(), 4);
    EXPECT_EQ(model.LineStart(1), 3);
    EXPECT_EQ(model.LineEnd(1), 4);
    EXPECT_EQ(model.LineNumberAt(0), 1);
    EXPECT_EQ(model.LineNumberAt(2), 1);  // on the CR
    EXPECT_EQ(model.LineNumberAt(4), 2);  // on the CR of line 2
    EXPECT_EQ(model.LineNumberAt(6), 3);  // first character of line 3
    EXPECT_EQ(model.LineNumberAt(99), 4); // beyond the end: the last line
}

TEST(ScriptEditorModelTest, HomeAndEndGoToTheLogicalLineEnds) {
    struct Case {
        int32_t caret;
        EditorKey key;
        int32_t expected;
    };
    // "ab\r\ncdef\r\ng": line 2 runs from 4 to 8.
    const Case cases[] = {
        {6, EditorKey::Home, 4}, {4, EditorKey::Home, 4}, {1, EditorKey::Home, 0}, {11, EditorKey::Home, 10},
        {5, EditorKey::End, 8},  {8, EditorKey::End, 8},  {0, EditorKey::End, 2},  {10, EditorKey::End, 11},
    };
    for (const Case& c : cases) {
        ScriptEditorModel model = Loaded("ab\r\ncdef\r\ng");
        model.SetSelection(c.caret, 0);
        EXPECT_TRUE(model.KeyDown(c.key, false, false, false)); // the box's own key follows
        EXPECT_EQ(model.SelStart(), c.expected) << "caret " << c.caret;
        EXPECT_EQ(model.SelLength(), 0);
    }
}

TEST(ScriptEditorModelTest, TabInsertsBeforeTheSelectionAndKeepsIt) {
    ScriptEditorModel model = Loaded("abc def");
    model.SetSelection(4, 3);
    EXPECT_FALSE(model.KeyDown(EditorKey::Tab, false, false, false));
    EXPECT_EQ(model.Text(), "abc \tdef");
    EXPECT_EQ(model.SelStart(), 5);
}

TEST(ScriptEditorModelTest, SelectCurrentLineTakesTheLineWithItsCr) {
    struct Case {
        const char* text;
        int32_t caret;
        int32_t length; // selection before
        int32_t start;
        int32_t selected;
    };
    const Case cases[] = {
        {"abc\r\ndef\r\nxyz", 5, 0, 5, 4}, // middle line, caret after its first character
        {"abc\r\ndef", 0, 0, 0, 4},        // first line from its start
        {"abc\r\ndef", 8, 0, 5, 3},        // last line without a break: to the end
        {"abc\r\n\r\ndef", 5, 0, 5, 1},    // empty line: its CR only
        {"\r\nabc", 0, 0, 0, 1},           // empty first line, caret at 0: that line
        {"a\r\nb", 1, 0, 0, 2},            // end of a one-character first line
        {"abc\r\ndef\r\nxyz", 2, 6, 5, 4}, // a selection counts by its middle
    };
    for (const Case& c : cases) {
        ScriptEditorModel model = Loaded(c.text);
        model.SetSelection(c.caret, c.length);
        model.SelectCurrentLine();
        EXPECT_EQ(model.SelStart(), c.start) << c.text << " at " << c.caret;
        EXPECT_EQ(model.SelLength(), c.selected) << c.text << " at " << c.caret;
    }
}

TEST(ScriptEditorModelTest, F8MarksExactlyTheCaretLineAndTogglesBack) {
    struct Case {
        int32_t caret;
        int32_t line;
    };
    // First line, empty middle line, last line without a break.
    const Case cases[] = {{0, 0}, {2, 0}, {9, 2}, {11, 3}, {13, 3}};
    for (const Case& c : cases) {
        ScriptEditorModel model = Loaded("first\r\n\r\n\r\nlast");
        model.SetSelection(c.caret, 0);
        EXPECT_FALSE(model.KeyDown(EditorKey::F8, false, false, false));
        EXPECT_EQ(RedLineNumbers(model), std::vector<int32_t>{c.line}) << "caret " << c.caret;
        EXPECT_EQ(model.SelStart(), c.caret); // the caret is put back
        model.KeyDown(EditorKey::F8, false, false, false);
        EXPECT_TRUE(RedLineNumbers(model).empty());
    }
}

TEST(ScriptEditorModelTest, F8MoreThanAHundredCharactersIntoALineMarksNothing) {
    ScriptEditorModel model = Loaded("x\r\n" + std::string(150, 'a'));
    model.SetSelection(3 + 120, 0);
    model.ToggleMarkbook();
    EXPECT_TRUE(RedLineNumbers(model).empty());
    model.SetSelection(3 + 90, 0);
    model.ToggleMarkbook();
    EXPECT_EQ(RedLineNumbers(model), std::vector<int32_t>{1});
}

TEST(ScriptEditorModelTest, CtrlGWalksTheMarkbooksAndWraps) {
    // Lines: 0 "aa" 1 "bb" 2 "cc" 3 "dd"
    ScriptEditorModel model = Loaded("aa\r\nbb\r\ncc\r\ndd");
    model.SetSelection(5, 0);
    model.GoToNextMarkbook();
    EXPECT_EQ(model.SelStart(), 5); // no markbook: the caret stays
    EXPECT_EQ(model.SelLength(), 0);

    model.SetLineRed(1, true);
    model.SetSelection(6, 0); // at the end of the only markbook
    model.GoToNextMarkbook();
    EXPECT_EQ(model.SelStart(), 6); // wrapped round to the same line, at its end

    model.SetLineRed(3, true);
    model.SetSelection(0, 0);
    model.KeyDown(EditorKey::G, false, true, false);
    EXPECT_EQ(model.SelStart(), 4); // Ctrl+G also selects the line
    EXPECT_EQ(model.SelLength(), 3);
    model.SetSelection(6, 0);
    model.GoToNextMarkbook();
    EXPECT_EQ(model.SelStart(), 14); // the last line, which has no break
    model.GoToNextMarkbook();
    EXPECT_EQ(model.SelStart(), 6);                                // and round again
    EXPECT_TRUE(model.KeyDown(EditorKey::G, false, false, false)); // a plain "g" is typed

    // Ctrl+G after Ctrl+G: the selected markbook counts as the one the caret is on.
    model.SetSelection(0, 0);
    model.KeyDown(EditorKey::G, false, true, false);
    EXPECT_EQ(model.SelText(), "bb\r");
    model.KeyDown(EditorKey::G, false, true, false);
    EXPECT_EQ(model.SelText(), "dd");
    model.KeyDown(EditorKey::G, false, true, false);
    EXPECT_EQ(model.SelText(), "bb\r");
}

TEST(ScriptEditorModelTest, ClearMarkbooksAsksAndConfirms) {
    platform::FakeUi ui;
    ScriptEditorModel model = Loaded("aa\r\nbb");
    model.SetLineRed(0, true);
    model.SetLineRed(1, true);
    ui.messageAnswers = {platform::MsgResult::No};
    model.ClearMarkbooks(true);
    EXPECT_EQ(RedLineNumbers(model).size(), 2u);
    ui.messageAnswers = {platform::MsgResult::Yes};
    model.ClearMarkbooks(true);
    EXPECT_TRUE(RedLineNumbers(model).empty());
    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[2].text, GetUiText(541));
}

TEST(ScriptEditorModelTest, EditsCarryLineColours) {
    struct Case {
        int32_t start;
        int32_t removed;
        const char* inserted;
        std::vector<int32_t> red;
    };
    // "aa" (red), "bb" (black), "cc" (red)
    const Case cases[] = {
        {2, 0, "\r\n", {0, 1, 3}}, // Enter at the end of a markbook: the new line is one too
        {4, 0, "x", {0, 2}},       // typing at the start of a plain line keeps it plain
        {2, 2, "", {1}},           // a markbook joined with a plain line is no markbook
        {4, 4, "", {0, 1}},        // a plain line removed up to the next: the markbook moves up
        {3, 0, "x", {0, 2}},       // an edit between CR and LF takes the whole break
    };
    for (const Case& c : cases) {
        ScriptEditorModel model = Loaded("aa\r\nbb\r\ncc");
        model.SetLineRed(0, true);
        model.SetLineRed(2, true);
        model.ReplaceRange(c.start, c.removed, c.inserted);
        EXPECT_EQ(RedLineNumbers(model), c.red) << c.start << "," << c.removed << " " << model.Text();
        EXPECT_EQ(model.LineCount(),
                  1 + static_cast<int32_t>(std::count(model.Text().begin(), model.Text().end(), '\n')));
    }
}

TEST(ScriptEditorModelTest, WordUnderTheCaretIsSelected) {
    struct Case {
        int32_t caret;
        int32_t start;
        int32_t length;
    };
    // "x=Trigger_Group, 12" on the second line (starts at 4)
    const Case cases[] = {{7, 6, 13}, {4, 4, 1}, {5, 4, 1}, {21, 20, 3}};
    for (const Case& c : cases) {
        ScriptEditorModel model = Loaded("ab\r\nx=Trigger_Group, 12\r\nz");
        model.SetSelection(c.caret, 0);
        model.Click(true);
        EXPECT_EQ(model.SelStart(), c.start) << c.caret;
        EXPECT_EQ(model.SelLength(), c.length) << c.caret;
    }
}

TEST(ScriptEditorModelTest, GoToLineOrText) {
    ScriptEditorModel model = Loaded("one\r\ntwo\r\nThree");
    model.GoToLineOrText(2, "three");
    EXPECT_EQ(model.SelStart(), 5);
    EXPECT_EQ(model.SelLength(), 4);
    model.GoToLineOrText(9, "three"); // no such line: the text
    EXPECT_EQ(model.SelStart(), 10);
    EXPECT_EQ(model.SelLength(), 5);
    model.GoToLineOrText(0, "missing");
    EXPECT_EQ(model.SelStart(), 10); // unchanged
    model.GoToLineOrText(0, "");
    EXPECT_EQ(model.SelStart(), 0);
}

TEST(ScriptEditorModelTest, UndoRingCyclesThroughTheLastTenStates) {
    ScriptEditorModel model;
    model.UndoLastChange();
    EXPECT_EQ(model.InfoText(), "NO UNDO");

    model.LoadText("s1"); // one snapshot
    for (int i = 0; i < 3; ++i) {
        model.UndoLastChange();
        EXPECT_EQ(model.Text(), "s1");
        EXPECT_EQ(model.InfoText(), "REDO: UNDO (1)");
    }

    for (int i = 2; i <= 12; ++i) model.SetText("s" + std::to_string(i)); // twelve states in all
    EXPECT_EQ(model.Undo().Count, 10);
    std::vector<std::string> seen;
    for (int i = 0; i < 11; ++i) {
        model.UndoLastChange();
        seen.push_back(model.Text());
    }
    const std::vector<std::string> expected = {"s12", "s11", "s10", "s9", "s8", "s7",
                                               "s6",  "s5",  "s4",  "s3", "s12"};
    EXPECT_EQ(seen, expected);

    // A real change after undoing starts the walk again from the newest state.
    model.SetSelection(0, 0);
    model.SetSelText("x");
    model.UndoLastChange();
    EXPECT_EQ(model.Text(), "xs12");
    model.UndoLastChange();
    EXPECT_EQ(model.Text(), "s12");
}

TEST(ScriptEditorModelTest, UndoKeepsMarkbooksOfLinesItDoesNotTouch) {
    ScriptEditorModel model = Loaded("aa\r\nbb\r\ncc");
    model.SetLineRed(2, true);
    model.SetSelection(0, 0);
    model.SetSelText("x");
    model.UndoLastChange(); // newest: no change
    model.UndoLastChange(); // the loaded text
    EXPECT_EQ(model.Text(), "aa\r\nbb\r\ncc");
    EXPECT_EQ(RedLineNumbers(model), std::vector<int32_t>{2});
}

TEST(ScriptEditorModelTest, IncludeGuardBlanksEveryIncludeOfAnIncludeFile) {
    platform::FakeUi ui;
    ScriptEditorModel model = Loaded("; #Include old\r\n");
    model.IncludeFileOpen = true;
    model.SetSelection(model.TextLength(), 0);
    for (const char c : std::string("#INCLUDE")) {
        model.SetSelText(std::string(1, c));
    }
    EXPECT_EQ(model.Text(), ";" + std::string(11, ' ') + "old\r\n" + std::string(9, ' '));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, GetUiText(596));
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(model.SelStart(), model.TextLength()); // after the blanks

    ScriptEditorModel main = Loaded("");
    main.SetSelText("#include \"a.txt\"");
    EXPECT_EQ(main.Text(), "#include \"a.txt\"");
    EXPECT_EQ(ui.shown.size(), 1u);
}

TEST(ScriptEditorModelTest, SearchGoesForwardAndBackwardWithoutWrapping) {
    platform::FakeUi ui;
    ScriptEditorModel model = Loaded("Level\r\nlevel=1\r\nLEVEL");
    model.SearchText = "  level ";
    model.SearchScript(true, true);
    EXPECT_EQ(model.SelStart(), 0);
    EXPECT_EQ(model.SelLength(), 5);
    model.SearchScript(false, true);
    EXPECT_EQ(model.SelStart(), 7);
    model.SearchScript(false, true);
    EXPECT_EQ(model.SelStart(), 16);
    model.SearchScript(false, true); // no wrap
    EXPECT_EQ(model.SelStart(), 16);
    EXPECT_EQ(model.InfoText(), "Not found");
    EXPECT_EQ(ui.beeps, 1);
    model.SearchScript(false, false);
    EXPECT_EQ(model.SelStart(), 7);
    EXPECT_EQ(model.InfoText(), "");
    model.SearchScript(false, false);
    EXPECT_EQ(model.SelStart(), 0);
    model.SearchScript(false, false); // from the first character: nothing
    EXPECT_EQ(model.SelStart(), 0);
    EXPECT_EQ(model.InfoText(), "Not found");

    // A one-character search backward does not find the selected match again.
    model.SearchText = "e";
    model.SetSelection(3, 1);
    model.SearchScript(false, false);
    EXPECT_EQ(model.SelStart(), 1);

    model.SearchText = "   ";
    model.SearchScript(true, true);
    EXPECT_TRUE(ui.ShowedMessageContaining("No text to search."));
}

TEST(ScriptEditorModelTest, ReplaceOneChecksTheSelectionAndFindsTheNext) {
    platform::FakeUi ui;
    ScriptEditorModel model = Loaded("ab ab ab");
    model.SearchText = "AB";
    model.ReplacementText = "xyz";
    model.ReplaceText(); // nothing selected
    EXPECT_EQ(model.InfoText(), GetUiText(640));
    EXPECT_EQ(model.Text(), "ab ab ab");

    model.SetSelection(3, 2);
    model.ReplaceText();
    EXPECT_EQ(model.Text(), "ab xyz ab");
    EXPECT_EQ(model.SelStart(), 7); // the next one is selected
    EXPECT_EQ(model.SelLength(), 2);
    EXPECT_EQ(model.InfoText(), "Replaced text");

    model.SearchText = " ";
    model.SetSelection(0, 0);
    model.ReplaceText(); // an empty search text replaces nothing
    EXPECT_EQ(model.Text(), "ab xyz ab");
    EXPECT_EQ(model.InfoText(), "No text to find: it's empty");
}

TEST(ScriptEditorModelTest, ReplaceAllAsksReplacesOnceAndKeepsMarkbooks) {
    platform::FakeUi ui;
    ScriptEditorModel model = Loaded("a=1\r\nb=a\r\nA");
    model.SetLineRed(1, true);
    model.SetSelection(5, 0);
    model.SearchText = "a";
    model.ReplacementText = "aa";
    model.ReplaceAll = true;
    ui.messageAnswers = {platform::MsgResult::No};
    model.ReplaceText();
    EXPECT_EQ(model.Text(), "a=1\r\nb=a\r\nA");
    const int32_t snapshots = model.Undo().Count;
    ui.messageAnswers = {platform::MsgResult::Yes};
    model.ReplaceText();
    EXPECT_EQ(model.Text(), "aa=1\r\nb=aa\r\naa");
    EXPECT_EQ(ui.shown.back().text, GetUiText(639, "a", "aa"));
    EXPECT_EQ(model.InfoText(), "Replaced all occurrences");
    EXPECT_EQ(model.SelStart(), 5);
    EXPECT_EQ(model.Undo().Count, snapshots + 1);
    EXPECT_EQ(RedLineNumbers(model), std::vector<int32_t>{1});
}

TEST(ScriptEditorModelTest, FunctionKeysReachTheirHooksOnlyInTheRightFile) {
    ScriptEditorModel model = Loaded("text");
    std::vector<std::string> calls;
    model.Hooks.OpenIncludeAtCaret = [&] { calls.push_back("F5"); };
    model.Hooks.NewIncludeFile = [&] { calls.push_back("Ctrl+F5"); };
    model.Hooks.BackToMainScript = [&] { calls.push_back("F6"); };
    model.KeyDown(EditorKey::F5, false, false, false);
    model.KeyDown(EditorKey::F5, false, true, false);
    model.KeyDown(EditorKey::F6, false, false, false); // script.txt: nothing
    model.IncludeFileOpen = true;
    model.KeyDown(EditorKey::F5, false, false, false); // include file: nothing
    model.KeyDown(EditorKey::F6, false, false, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"F5", "Ctrl+F5", "F6"}));
}

TEST(ScriptEditorModelTest, F1ShowsTheFirstNewBuildMessageAndRemovesThem) {
    platform::FakeUi ui;
    BuildContextScope build;
    build.context().BuildMessageList.push_back({1, true, "older", "", ""});
    ScriptEditorModel model = Loaded("TriggerGroup=");
    model.Hooks.InsertFirstFreeId = [&] {
        build.context().BuildMessageList.push_back({0, true, "bad number", "TriggerGroup= x", "inc.txt"});
        build.context().BuildMessageList.push_back({0, true, "second", "", ""});
    };
    EXPECT_FALSE(model.KeyDown(EditorKey::F1, false, false, false));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, GetUiText(563, "bad number", "inc.txt", "TriggerGroup= x"));
    ASSERT_EQ(build.context().BuildMessageList.size(), 1u);
    EXPECT_EQ(build.context().BuildMessageList[0].Text, "older");
}

} // namespace
} // namespace tavrel
