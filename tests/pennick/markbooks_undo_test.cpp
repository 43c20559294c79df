/*
 * Tests the markbook list and the undo history against a MemoryText editor, whose paints record
 * every colour change, while FakeUi answers questions and records messages. The markbook tests
 * place, visit and clear marks by caret position and check the stored entries, the repainted
 * ranges and the wrap at 100 entries. The undo tests take a snapshot after each change, as the
 * window's change event does, after a Reset, then walk Undo and Redo and check the text and caret
 * they restore.
 */
#include "pennick/markbooks.h"
#include "pennick/undo_history.h"

#include "platform/fake_ui.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace pennick;

namespace {

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line" + std::to_string(i) + "\r\n";
    return text;
}

// Start of line i in NumberedLines (each "lineN\r\n", N below 10: 7 characters).
long LineStart(int i) {
    // For example LineStart(2) = 14, the "l" of "line2".
    return 7L * i;
}

} // namespace

TEST(Markbooks, PlacingTogglesTheMarkOfTheCurrentLine) {
    platform::FakeUi ui;
    // The caret starts at 17, inside "line2", not at its start.
    MemoryText editor(NumberedLines(5), LineStart(2) + 3);
    MarkbookList marks;

    PlaceMarkbook(editor, marks);
    ASSERT_EQ(marks.count, 1);
    // The entry is one past the line start: 14 + 1 = 15.
    EXPECT_EQ(marks.entries[0], LineStart(2) + 1);
    ASSERT_EQ(editor.paints.size(), 1u);
    // The paint covers the line's text without its CR LF: "line2" is 5 characters from 14.
    EXPECT_EQ(editor.paints[0].start, LineStart(2));
    EXPECT_EQ(editor.paints[0].length, 5);
    EXPECT_EQ(editor.paints[0].rgb, kMarkColour);

    editor.SetCaret(LineStart(4));
    PlaceMarkbook(editor, marks);
    // Anywhere on a marked line takes its mark away; the last entry fills the gap.
    editor.SetCaret(LineStart(2) + 5);
    PlaceMarkbook(editor, marks);
    ASSERT_EQ(marks.count, 1);
    EXPECT_EQ(marks.entries[0], LineStart(4) + 1);
    EXPECT_EQ(editor.paints.back().rgb, kPlainColour);
    EXPECT_EQ(editor.paints.back().start, LineStart(2));
}

TEST(Markbooks, NextVisitsTheMarksFromTheNewestBackwards) {
    platform::FakeUi ui;
    MemoryText editor(NumberedLines(6));
    MarkbookList marks;
    // With no marks the caret does not move; the call only shows a message.
    GoToNextMarkbook(editor, marks);
    EXPECT_TRUE(ui.ShowedMessageContaining("No MarkBook set"));

    for (int line : {1, 3, 5}) {
        editor.SetCaret(LineStart(line));
        PlaceMarkbook(editor, marks);
    }
    std::vector<std::string> visited;
    // Four visits over three marks, so the fourth wraps back to the newest.
    for (int i = 0; i < 4; ++i) {
        GoToNextMarkbook(editor, marks);
        // A visit selects the marked line's text, without its line break.
        visited.push_back(editor.SelText());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"line5", "line3", "line1", "line5"}));
}

TEST(Markbooks, TheHundredAndFirstOverwritesAndClearAsksFirst) {
    platform::FakeUi ui;
    std::string text;
    // Numbering from 1000 keeps every line at 'l', four digits and CR LF, so line k starts at 7 *
    // k for all 102 lines.
    for (int i = 0; i < 102; ++i) text += "l" + std::to_string(1000 + i) + "\r\n"; // 7 characters a line
    MemoryText editor(text);
    MarkbookList marks;
    // Fills the list to its 100 entries; the current index follows the last one placed, ending at
    // 99.
    for (int line = 0; line < 100; ++line) {
        editor.SetCaret(7L * line);
        PlaceMarkbook(editor, marks);
    }
    ASSERT_EQ(marks.count, 100);
    ASSERT_EQ(marks.currentIndex, 99);
    editor.SetCaret(7L * 100);
    // The 101st mark overwrites slot 0 (entry 701), the count stays 100 and the current index
    // wraps to 0.
    PlaceMarkbook(editor, marks);
    EXPECT_EQ(marks.count, 100);
    EXPECT_EQ(marks.currentIndex, 0);
    EXPECT_EQ(marks.entries[0], 7L * 100 + 1);

    // No to the question leaves all 100 marks.
    ui.messageAnswers = {platform::MsgResult::No};
    ClearMarkbooks(editor, marks);
    EXPECT_EQ(marks.count, 100);

    // The caret is set here to check that clearing does not move it.
    editor.SetCaret(12);
    const size_t paintsBefore = editor.paints.size();
    ui.messageAnswers = {platform::MsgResult::Yes};
    ClearMarkbooks(editor, marks);
    EXPECT_EQ(marks.count, 0);
    // Clearing repaints the whole text in one paint in the plain colour, not one paint per mark.
    ASSERT_EQ(editor.paints.size(), paintsBefore + 1);
    EXPECT_EQ(editor.paints.back().length, editor.TextLength());
    EXPECT_EQ(editor.paints.back().rgb, kPlainColour);
    EXPECT_TRUE(ui.ShowedMessageContaining("Removed all MarkBooks"));
    EXPECT_EQ(editor.SelStart(), 12);
}

namespace {

// An editor whose every change is recorded, as the window's change event does.
struct RecordedEditor {
    MemoryText editor;
    UndoHistory history;

    // Reset comes before the first snapshot, which then becomes the state Undo cannot go past.
    RecordedEditor() { history.Reset(); }
    void Type(const std::string& text) {
        editor.ReplaceSelection(text);
        // The snapshot is taken after the change and keeps the caret, which Undo puts back.
        history.Snapshot(editor.Text(), editor.SelStart());
    }
};

} // namespace

TEST(UndoHistory, UndoAndRedoWalkTheSnapshots) {
    RecordedEditor e;
    e.Type("a");
    // A single snapshot is only the starting state, so there is nothing to undo yet.
    EXPECT_FALSE(e.history.Undo(e.editor)); // one snapshot: nothing to go back to
    e.Type("b");
    e.Type("c");
    ASSERT_TRUE(e.history.Undo(e.editor));
    EXPECT_EQ(e.editor.Text(), "ab");
    // The caret comes back at 2, the end of "ab", as it was snapshotted.
    EXPECT_EQ(e.editor.SelStart(), 2);
    ASSERT_TRUE(e.history.Undo(e.editor));
    EXPECT_EQ(e.editor.Text(), "a");
    EXPECT_FALSE(e.history.Undo(e.editor));
    ASSERT_TRUE(e.history.Redo(e.editor));
    EXPECT_EQ(e.editor.Text(), "ab");
    ASSERT_TRUE(e.history.Redo(e.editor));
    EXPECT_EQ(e.editor.Text(), "abc");
    EXPECT_FALSE(e.history.Redo(e.editor));

    // A change after an undo goes after every snapshot: the undone state stays reachable.
    e.history.Undo(e.editor);
    // After undoing to "ab", typing gives "abX", stored after the "abc" snapshot, so walking back
    // visits "abc", "ab", "a".
    e.Type("X");
    EXPECT_EQ(e.editor.Text(), "abX");
    std::vector<std::string> back;
    while (e.history.Undo(e.editor)) back.push_back(e.editor.Text());
    EXPECT_EQ(back, (std::vector<std::string>{"abc", "ab", "a"}));

    // Reset drops every snapshot, so neither direction has a step left.
    e.history.Reset();
    EXPECT_FALSE(e.history.Undo(e.editor));
    EXPECT_FALSE(e.history.Redo(e.editor));
}

TEST(UndoHistory, TheRingHoldsNineteenStepsBack) {
    RecordedEditor e;
    // 25 snapshots, from "a" up to "abcdefghijklmnopqrstuvwxy".
    for (int i = 0; i < 25; ++i) e.Type(std::string(1, static_cast<char>('a' + i)));
    int undos = 0;
    while (e.history.Undo(e.editor)) ++undos;
    // Only 19 steps go back from the 25th snapshot, so the oldest one reached is the 6th,
    // "abcdef".
    EXPECT_EQ(undos, 19);
    EXPECT_EQ(e.editor.Text(), "abcdef"); // 25 - 19 characters
    int redos = 0;
    while (e.history.Redo(e.editor)) ++redos;
    // Redo walks the same 19 steps forward to the newest text.
    EXPECT_EQ(redos, 19);
    EXPECT_EQ(e.editor.Text(), "abcdefghijklmnopqrstuvwxy");
}

TEST(UndoHistory, NoSnapshotIsTakenWhileOneIsPutBack) {
    // An editor that records its own changes, as the window's change event does.
    struct Recording : MemoryText {
        UndoHistory* history = nullptr;
        void SetText(std::string_view text) override {
            MemoryText::SetText(text);
            history->Snapshot(std::string(text), 0);
        }
    } editor;
    UndoHistory history;
    editor.history = &history;
    editor.SetText("one");
    editor.SetText("two");
    // Undo puts "one" back through SetText; the write index is still 2, from the two SetText
    // calls, so the override's snapshot during the restore was not kept.
    ASSERT_TRUE(history.Undo(editor));
    EXPECT_FALSE(history.RestoringText());
    EXPECT_EQ(history.WriteIndex(), 2);
    EXPECT_EQ(history.CurrentIndex(), 0);
    EXPECT_EQ(editor.Text(), "one");
}
