#pragma once
// The commands of the Edit, Filter and Tools menus, on the editor's text and selection, and
// the two selection procedures that several commands share. Messages, questions, input boxes
// and the clipboard go through the UI seam (platform/ui_services.h).
#include "pennick/editor_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace pennick {

// The texts kept by "Estract a column from selected text" and "Add column from clipboard".
using ColumnMemory = std::vector<std::string>;

// Selects the whole line around the caret, or around the middle of the selection, without its
// line break: from after the break before it (or the start) up to the next break (or the
// end). A position inside a line break belongs to the line that the break ends. The overload
// takes the editor's text when the caller already holds it.
void SelectCurrentLine(EditorText& editor);
void SelectCurrentLine(EditorText& editor, std::string_view text);

// Selects the word (letters, digits, "_") around the middle of the selection; the character
// before that middle always belongs to it. Called on a double click, after the control has
// selected the clicked word with its trailing blanks.
void SelectWordAtCaret(EditorText& editor);

// The selected lines, without the blank lines at the end; none, after a message, when the
// selection holds nothing but blanks.
std::vector<std::string> GetSelectedLines(const EditorText& editor);

// Clipboard commands.
void CopySelection(EditorText& editor);
void AddSelectionToClipboard(EditorText& editor);
void CutSelection(EditorText& editor);
void PasteClipboard(EditorText& editor);
void CutCurrentLine(EditorText& editor);
void SelectAllText(EditorText& editor);

// A TAB put before (taken from the front of) each selected line; the new lines stay selected.
void AddTabulation(EditorText& editor);
void ReduceTabulation(EditorText& editor);

// The ">" filters on the selection: line breaks become ">" and back.
void ToggleReturnsToMarks(EditorText& editor);
void RestoreReturnsFromMarks(EditorText& editor);

// "Find and Replace in Selected Text": asks both texts ("@" alone stands for a line break)
// and replaces, without regard to case, in the selection.
void ReplaceInSelection(EditorText& editor);

// Asks whether to print the selection; true with the text to print (each line indented by
// a TAB) when the user said yes.
bool PreparePrint(const EditorText& editor, std::string& printText);

// The column tools. ExtractColumn writes the column to ExtractedColumn.txt in
// `programFolder` and opens it with the shell.
void ExtractColumn(const EditorText& editor, ColumnMemory& memory, std::string_view programFolder);
void AddColumnFromMemory(EditorText& editor, const ColumnMemory& memory);
void AddColumnFromClipboard(EditorText& editor, ColumnMemory& memory);

// A number typed by the user ("." or "," as the decimal point, an exponent allowed), blanks
// around it ignored. False for anything else.
bool ParseDecimal(std::string_view text, double& value);

} // namespace pennick
