#pragma once
// The one bridge between the Qt text document of the script editor and the editor's own
// positions. Qt holds Unicode with one block separator per line break; the editor holds
// Windows-1252 bytes with CR LF and counts a break as two characters. Every Qt character maps
// to exactly one byte (a character that Windows-1252 lacks becomes "?"), so positions map by
// adding the number of line breaks before them.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class QTextDocument;

namespace tavrel {

class ScriptEditorModel;

// Qt text (block separators as "\n" or U+2029) to editor text.
std::string EditorTextFromQt(const QString& text);
// Editor text (CR LF breaks) to Qt text with "\n" breaks.
QString QtTextFromEditor(std::string_view text);
// True when every character of `text` survives the trip to the editor and back unchanged.
bool IsFaithfulInEditor(const QString& text);

// A Qt document position to an editor position.
int32_t EditorPositionFromQt(const QTextDocument& document, int qtPosition);
// An editor position (in `editorText`) to a Qt document position; a position between CR and LF
// is the end of its line.
int QtPositionFromEditor(std::string_view editorText, int32_t editorPosition);
// The same for the editor's own text, through its line index instead of a scan of the text.
int QtPositionFromEditor(const ScriptEditorModel& model, int32_t editorPosition);

// The editor position `qtCount` Qt characters after editor position `from` (a CR LF is one Qt
// character); stops at the end of the text.
int32_t AdvanceByQtCharacters(std::string_view editorText, int32_t from, int qtCount);

} // namespace tavrel
