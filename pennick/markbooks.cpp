/*
 * Places, visits and clears markbooks in a MarkbookList and shows them by painting lines of an
 * EditorText. Each command first selects the line it works on, so painting and the caret act on
 * whole lines.
 */
#include "pennick/markbooks.h"

#include "pennick/editing_commands.h"
#include "platform/ui_services.h"

namespace pennick {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::Ui;

void PlaceMarkbook(EditorText& editor, MarkbookList& marks) {
    PlaceMarkbook(editor, marks, editor.Text());
}

void PlaceMarkbook(EditorText& editor, MarkbookList& marks, std::string_view text) {
    SelectCurrentLine(editor, text);
    const long key = editor.SelStart() + 1;
    for (int i = 0; i < marks.count; ++i) {
        if (marks.entries[static_cast<size_t>(i)] != key) continue;
        editor.PaintSelection(kPlainColour);
        // The last entry fills the freed slot, so order is not kept: removing 10 from 10, 20, 30
        // leaves 30, 20.
        marks.entries[static_cast<size_t>(i)] = marks.entries[static_cast<size_t>(marks.count - 1)];
        --marks.count;
        return;
    }
    editor.PaintSelection(kMarkColour);
    if (marks.count < MarkbookList::kMaxEntries) {
        marks.entries[static_cast<size_t>(marks.count)] = key;
        marks.currentIndex = marks.count;
        ++marks.count;
    } else {
        // When the list is full, the index steps forward and wraps: from 99 it goes to 0, whose
        // entry is replaced.
        marks.currentIndex = marks.currentIndex + 1 >= marks.count ? 0 : marks.currentIndex + 1;
        marks.entries[static_cast<size_t>(marks.currentIndex)] = key;
    }
}

void GoToNextMarkbook(EditorText& editor, MarkbookList& marks) {
    if (marks.count == 0) {
        Ui().Message("No MarkBook set");
        return;
    }
    // An index left outside the list, as after a removal, restarts at the newest slot.
    if (marks.currentIndex >= marks.count || marks.currentIndex < 0) marks.currentIndex = marks.count - 1;
    editor.SetCaret(marks.entries[static_cast<size_t>(marks.currentIndex)]);
    // Steps back, wrapping from 0 to the last entry.
    marks.currentIndex = marks.currentIndex - 1 < 0 ? marks.count - 1 : marks.currentIndex - 1;
    SelectCurrentLine(editor);
}

void ClearMarkbooks(EditorText& editor, MarkbookList& marks) {
    if (Ui().Message("Do you want clear all MarkBooks?", MsgButtons::YesNo, MsgIcon::Question) !=
        MsgResult::Yes) {
        return;
    }
    marks.Clear();
    // The caret is kept because the whole text is selected to be painted.
    const long caret = editor.SelStart();
    editor.SetSelection(0, editor.TextLength());
    editor.PaintSelection(kPlainColour);
    Ui().Message("Removed all MarkBooks");
    editor.SetCaret(caret);
}

} // namespace pennick
