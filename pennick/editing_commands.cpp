/*
 * Carries out editing commands on an EditorText through its selection calls, and reaches the user
 * and the clipboard only through Ui(). The line commands share GetSelectedLines, which stops them
 * with a message when the selection is blank. Most rebuild the lines, each followed by CR LF, and
 * put them back in one replacement. The column tools share a ColumnMemory: ExtractColumn fills it
 * and AddColumnFromMemory reads it, matching fields to lines by index.
 */
#include "pennick/editing_commands.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace pennick {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::Ui;

constexpr size_t npos = std::string_view::npos;

bool IsIdentifierByte(char c) {
    return IsIdentifierChar(std::string_view(&c, 1));
}

// The selection replaced by `text`, which then stays selected.
void ReplaceAndSelect(EditorText& editor, const std::string& text) {
    const long start = editor.SelStart();
    editor.ReplaceSelection(text);
    // The start is read first so that the new text is selected from where the old selection began,
    // with the new text's length.
    editor.SetSelection(start, static_cast<long>(text.size()));
}

// Splits at `separator` compared without regard to case; an empty text has no field.
std::vector<std::string> SplitNoCase(std::string_view text, std::string_view separator) {
    std::vector<std::string> fields;
    if (text.empty()) return fields;
    size_t from = 0;
    for (;;) {
        // An empty separator never matches, so the whole text is one field. "a;;b" split by ";"
        // gives a, an empty field, and b.
        const size_t at = separator.empty() ? npos : platform::FindNoCase(text, separator, from);
        if (at == npos) {
            fields.emplace_back(text.substr(from));
            return fields;
        }
        fields.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

} // namespace

void SelectCurrentLine(EditorText& editor) {
    SelectCurrentLine(editor, editor.Text());
}

void SelectCurrentLine(EditorText& editor, std::string_view text) {
    const long length = static_cast<long>(text.size());
    // With a selection, its middle stands for the caret: start 10 and length 5 give 12.
    long c = editor.SelLength() == 0 ? editor.SelStart() : editor.SelStart() + editor.SelLength() / 2;
    c = std::clamp(c, 0L, length);
    // The last line break that ends at or before c.
    size_t start = 0;
    // For "ab\r\ncd" with c = 4, rfind from 2 finds the break at 2, so the line starts at 4. With
    // c = 3, which is inside the break, rfind from 1 finds nothing, so the line is "ab".
    if (c >= 2) {
        const size_t k = text.rfind(kCrLf, static_cast<size_t>(c - 2));
        if (k != npos) start = k + kCrLf.size();
    }
    size_t end = text.find(kCrLf, start);
    if (end == npos) end = text.size();
    editor.SetSelection(static_cast<long>(start), static_cast<long>(end - start));
}

void SelectWordAtCaret(EditorText& editor) {
    const std::string text = editor.Text();
    const long length = static_cast<long>(text.size());
    // Reference position, 1-based: the middle of the selection, halves to the even one.
    const long half = static_cast<long>(std::nearbyint(editor.SelLength() / 2.0));
    // The +1 makes r 1-based. Clamping to length + 1 lets a caret at the very end still name the
    // last line.
    const long r = std::clamp(editor.SelStart() + 1 + half, 1L, length + 1);

    // The line holding r, 1-based: after the last line break that ends at or before r.
    long lineStart = 1;
    if (r >= 2) {
        const size_t k = text.rfind(kCrLf, static_cast<size_t>(r - 2));
        // k is the 0-based index of the CR, so the first character of the line is at 0-based k +
        // 2, which is 1-based k + 3.
        if (k != npos) lineStart = static_cast<long>(k) + 3;
    }
    const size_t breakAt = text.find(kCrLf, static_cast<size_t>(lineStart - 1));
    const long lineEnd = breakAt == npos ? length + 1 : static_cast<long>(breakAt) + 1;
    const std::string_view line = std::string_view(text).substr(static_cast<size_t>(lineStart - 1),
                                                                static_cast<size_t>(lineEnd - lineStart));
    const long lineLength = static_cast<long>(line.size());
    // p is r's 1-based column in the line, so line[p - 2] is the character just before r.
    const long p = r - lineStart + 1;

    // The character at p - 1 is part of the word whatever it is: the scans start beside it.
    long c = 0;
    // c becomes the nearest non-word column left of that character, or stays 0 when the word
    // reaches the line start.
    for (long k = p - 2; k >= 1; --k) {
        if (!IsIdentifierByte(line[static_cast<size_t>(k - 1)])) {
            c = k;
            break;
        }
    }
    // d is the first non-word column at or after p, or one past the line end. The word is columns
    // c + 1 to d - 1: c = 3 and d = 8 select 4 characters.
    long d = lineLength + 1;
    for (long k = std::max(p, 1L); k <= lineLength; ++k) {
        if (!IsIdentifierByte(line[static_cast<size_t>(k - 1)])) {
            d = k;
            break;
        }
    }
    if (d - c - 1 < 0) return;
    // The length is 0 when p is 1 and the first character of the line is not a word character. The
    // caret then goes to the line start.
    editor.SetSelection(c + lineStart - 1, d - c - 1);
}

std::vector<std::string> GetSelectedLines(const EditorText& editor) {
    const std::string selected = editor.SelText();
    if (TrimBlanks(selected).empty()) {
        Ui().Message("No selected text. You have to select a text before using this command");
        return {};
    }
    // The selection itself is split, so the first line keeps its leading blanks.
    std::vector<std::string> lines = SplitAtCrLf(selected);
    while (!lines.empty() && TrimBlanks(lines.back()).empty()) lines.pop_back();
    return lines;
}

void CopySelection(EditorText& editor) {
    const std::string selected = editor.SelText();
    if (selected.empty()) return;
    Ui().ClearClipboard();
    Ui().SetClipboardText(selected);
}

void AddSelectionToClipboard(EditorText& editor) {
    const std::string selected = editor.SelText();
    if (selected.empty()) return;
    // The selection is added after a blank line: "x" followed by "y" leaves "x\r\n\r\ny".
    Ui().SetClipboardText(Ui().ClipboardText() + "\r\n\r\n" + selected);
}

void CutSelection(EditorText& editor) {
    if (editor.SelLength() == 0) return;
    CopySelection(editor);
    editor.ReplaceSelection("");
}

void PasteClipboard(EditorText& editor) {
    editor.ReplaceSelection(Ui().ClipboardText());
}

void CutCurrentLine(EditorText& editor) {
    SelectCurrentLine(editor);
    // The length grows by 2 to take in the CR LF that ends the line, so the break is cut together
    // with the line.
    editor.SetSelection(editor.SelStart(), editor.SelLength() + 2);
    Ui().ClearClipboard();
    Ui().SetClipboardText(editor.SelText());
    editor.ReplaceSelection("");
}

void SelectAllText(EditorText& editor) {
    editor.SetSelection(0, editor.TextLength());
}

void AddTabulation(EditorText& editor) {
    const std::vector<std::string> lines = GetSelectedLines(editor);
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines) text += "\t" + line + std::string(kCrLf);
    ReplaceAndSelect(editor, text);
}

void ReduceTabulation(EditorText& editor) {
    const std::vector<std::string> lines = GetSelectedLines(editor);
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines) {
        // Only one leading TAB is removed, and leading blanks are kept.
        text += std::string_view(line).substr(!line.empty() && line.front() == '\t' ? 1 : 0);
        text += kCrLf;
    }
    ReplaceAndSelect(editor, text);
}

void ToggleReturnsToMarks(EditorText& editor) {
    const std::string selected = editor.SelText();
    if (selected.empty()) return;
    // CR LF pairs become ">" first, then any lone CR or LF left over is dropped, so "a\r\nb\nc"
    // gives "a>bc".
    std::string text = ReplaceExact(selected, kCrLf, ">");
    text = ReplaceExact(text, "\r", "");
    editor.ReplaceSelection(ReplaceExact(text, "\n", ""));
}

void RestoreReturnsFromMarks(EditorText& editor) {
    const std::string selected = editor.SelText();
    if (selected.empty()) return;
    editor.ReplaceSelection(ReplaceExact(selected, ">", kCrLf));
}

void ReplaceInSelection(EditorText& editor) {
    const std::string selected = editor.SelText();
    if (selected.empty()) {
        Ui().Message("No selected text");
        return;
    }
    std::string find;
    if (!Ui().InputBox("Type text to find. You can use @ character to identify the Return character", "Find",
                       find) ||
        find.empty()) {
        return;
    }
    // An empty replacement deletes what is found; only Cancel leaves the text alone.
    std::string with;
    if (!Ui().InputBox("Type text for Replace. You can use @ character to identify the Return character",
                       "Replace", with)) {
        return;
    }
    // Only "@" typed alone stands for a line break; "a@b" is searched as typed.
    if (find == "@") find = kCrLf;
    if (with == "@") with = kCrLf;
    editor.ReplaceSelection(ReplaceNoCase(selected, find, with));
}

bool PreparePrint(const EditorText& editor, std::string& printText) {
    const std::string selected = editor.SelText();
    if (selected.empty()) {
        Ui().Message("No selected text. If you wish print all text, use command Edit->Select all");
        return false;
    }
    if (Ui().Message("Do you want print the selected text?", MsgButtons::YesNo, MsgIcon::Question) !=
        MsgResult::Yes) {
        return false;
    }
    // Every line gets a leading TAB: the first one through the prefix, the others through the CR
    // LF before them.
    printText = "\t" + ReplaceExact(selected, kCrLf, "\r\n\t");
    return true;
}

bool ParseDecimal(std::string_view text, double& value) {
    std::string number = TrimBlanks(text);
    if (number.empty()) return false;
    // Commas become points, so "1,5" reads as 1.5. from_chars takes no leading "+", so one "+" is
    // skipped and "++1" is refused.
    std::replace(number.begin(), number.end(), ',', '.');
    const char* first = number.data();
    const char* last = number.data() + number.size();
    if (*first == '+') ++first;
    if (first == last || *first == '+') return false;
    double parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    // The whole text must be used, so "12abc" fails. Infinities and NaN are refused.
    if (error != std::errc() || end != last || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

void ExtractColumn(const EditorText& editor, ColumnMemory& memory, std::string_view programFolder) {
    const std::vector<std::string> lines = GetSelectedLines(editor);
    if (lines.empty()) return;

    std::string answer;
    if (!Ui().InputBox("Type the number of column to extract. Remark: the first column has number = 0",
                       "What column?", answer) ||
        answer.empty()) {
        return;
    }
    double typed = 0;
    // Rounding goes to the even number, so 2.5 gives 2 and 3.5 gives 4. An answer that cannot be
    // parsed becomes -1 and gets the error below.
    const double rounded = ParseDecimal(answer, typed) ? std::nearbyint(typed) : -1;
    // A negative column would never match: it gets the same answer as a text.
    if (rounded < 0 || rounded > std::numeric_limits<int>::max()) {
        Ui().Message("Error: the typed text is not a valid decimal number");
        return;
    }
    const size_t column = static_cast<size_t>(rounded);

    std::string separator;
    Ui().InputBox(
        "Type the character used as separator between the columns. If you want let the default (space) "
        "character, click Cancel",
        "What separator character?", separator);
    // The InputBox result is not checked, so Cancel and a blank answer both leave the space
    // separator.
    if (TrimBlanks(separator).empty()) separator = " ";

    // The memory is cleared before any line is read, so the earlier column is lost even when no
    // line has this one.
    memory.clear();
    std::string output;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = SplitNoCase(CleanScriptLine(line, false), separator);
        // Lines without the column are left out of both the output and the memory, so memory entry
        // i need not belong to selected line i.
        if (column >= fields.size()) continue;
        const std::string field = TrimBlanks(fields[column]);
        output += field + std::string(kCrLf);
        memory.push_back(field);
    }

    const std::string file = JoinPath(programFolder, "ExtractedColumn.txt");
    if (!WriteTextFile(file, output)) {
        // Opening the file now would show an older column as if it were this one.
        Ui().Message("ERROR: cannot write the file: " + file, MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    OpenWithShell(file, "", false, "");
    Ui().Message(
        "You can add this extracted column to some other text using the menu command: Tools->Add column "
        "from inner memory");
}

void AddColumnFromMemory(EditorText& editor, const ColumnMemory& memory) {
    const std::vector<std::string> lines = GetSelectedLines(editor);
    if (lines.empty()) return;
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // Lines past the end of the memory are kept without a field.
        if (i < memory.size()) text += " " + memory[i];
        text += kCrLf;
    }
    editor.ReplaceSelection(text);
}

void AddColumnFromClipboard(EditorText& editor, ColumnMemory& memory) {
    // The clipboard lines replace the memory, so a later "Add column from inner memory" uses them
    // again.
    memory = SplitAtCrLf(Ui().ClipboardText());
    AddColumnFromMemory(editor, memory);
}

} // namespace pennick
