// The syntax hint of the command under the caret.
#include "tavrel/editors/syntax_tip.h"

#include "platform/text_compare.h"
#include "shared/path_text.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <vector>

namespace tavrel {

namespace {

// Index (from 1) of the last CR at or before `position`; 0 when none.
int32_t LastCrAtOrBefore(std::string_view text, int32_t position) {
    // Positions count from 1, so the search starts at index position - 1, held to the last
    // character; in "ab\rcd" position 5 finds the CR at index 2 and gives 3.
    if (position < 1 || text.empty()) return 0;
    const size_t from = std::min(static_cast<size_t>(position - 1), text.size() - 1);
    const size_t cr = text.rfind('\r', from);
    return cr == std::string_view::npos ? 0 : static_cast<int32_t>(cr + 1);
}

// Index (from 1) of the first CR at or after `position`; 0 when none.
int32_t FirstCrAtOrAfter(std::string_view text, int32_t position) {
    const size_t from = static_cast<size_t>(std::max(position, 1) - 1);
    if (from >= text.size()) return 0;
    const size_t cr = text.find('\r', from);
    return cr == std::string_view::npos ? 0 : static_cast<int32_t>(cr + 1);
}

bool ContinuesOnNextLine(std::string_view line) {
    return CleanScriptLine(line, false).find('>') != std::string::npos;
}

std::vector<std::string> SplitAtCommas(std::string_view text) {
    std::vector<std::string> parts;
    for (std::string_view piece : SplitText(text, ',')) parts.emplace_back(piece);
    return parts;
}

bool IsCommand(std::string_view name, std::string_view wanted) {
    return platform::EqualsNoCase(name, wanted);
}

} // namespace

// lineStart skips the CR and the LF after it; in "ab\r\ncd" position 6 finds the CR at 3, so
// lineStart is 5, no CR follows, lineEnd is 7 and "cd" is returned. A start past a trailing CR LF
// gives an empty line.
std::string GetLineAround(std::string_view text, int32_t position, int32_t& lineStart, int32_t& lineEnd) {
    const int32_t cr = LastCrAtOrBefore(text, position);
    lineStart = cr == 0 ? 1 : cr + 2;
    const int32_t end = FirstCrAtOrAfter(text, lineStart);
    lineEnd = end == 0 ? static_cast<int32_t>(text.size()) + 1 : end;
    if (lineStart > static_cast<int32_t>(text.size())) return {};
    return std::string(
        text.substr(static_cast<size_t>(lineStart - 1), static_cast<size_t>(lineEnd - lineStart)));
}

std::string GetCommandAtCaret(std::string_view text, int32_t& position) {
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t p = std::clamp(position, 1, std::max(length, 1));
    const int32_t crBefore = LastCrAtOrBefore(text, p);
    int32_t start = crBefore == 0 ? 1 : crBefore + 2;

    // Back over the lines that continue into this one.
    while (start > 2) {
        // start is 1 on the first line and at least 3 otherwise, so start - 2 is the CR closing
        // the line before; that line, without its CR, decides whether start moves back.
        const int32_t cr = start - 2; // the CR that ends the line before
        const int32_t previousCr = LastCrAtOrBefore(text, cr - 1);
        const int32_t previousStart = previousCr == 0 ? 1 : previousCr + 2;
        const std::string_view line =
            text.substr(static_cast<size_t>(previousStart - 1), static_cast<size_t>(cr - previousStart));
        if (!ContinuesOnNextLine(line)) break;
        start = previousStart;
    }

    // On over the lines that this one continues into.
    int32_t lineStart = 0;
    int32_t end = 0;
    std::string line = GetLineAround(text, p, lineStart, end);
    // end is the CR closing the last line reached, so end + 2 is the first character of the next
    // one; the length test stops at the text's end even if the last line holds '>'.
    while (ContinuesOnNextLine(line) && end + 2 <= length) {
        line = GetLineAround(text, end + 2, lineStart, end);
    }

    std::string command;
    if (start <= length && end > start)
        command = std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start)));
    // The caret becomes an offset in the command: a command starting at 5 with p at 7 gives 3.
    // When p names a CR, the line starts two past it, the offset is -1 and is raised to 1.
    position = p - start + 1;
    if (position < 1 && !command.empty()) position = 1;
    return command;
}

// Characters are replaced, never removed, so offsets into the result match the text; line breaks
// end a comment and are kept.
std::string BlankComments(std::string_view text, char fill) {
    std::string out(text);
    bool inComment = false;
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            inComment = false;
        } else if (inComment || c == ';') {
            inComment = true;
            c = fill;
        }
    }
    return out;
}

bool GetSyntaxArgument(std::string_view syntax, int32_t& index, std::string& element, std::string& error) {
    const size_t equals = syntax.find('=');
    if (equals == std::string_view::npos) {
        element = std::string(syntax);
        return true;
    }
    const std::vector<std::string> elements = SplitAtCommas(syntax.substr(equals + 1));
    const int32_t last = static_cast<int32_t>(elements.size()) - 1;
    int32_t wanted = index;
    if (index < 0) {
        error = "argument index " + std::to_string(index);
        return false;
    }
    if (index >= last) {
        std::string name(syntax.substr(0, equals));
        const size_t colon = name.find(':');
        if (colon != std::string::npos) name.erase(0, colon + 1);
        name = TrimBlanks(name);
        if (IsCommand(name, "TriggerGroup") || IsCommand(name, "MultEnvCondition")) {
            // After the first argument the elements 1, 2 and 3 repeat.
            wanted = ((index - 1) % 3) + 1;
            // ComputeSyntaxTip passes this lowered index on to ArgumentListText: with last 3,
            // index 6 gives wanted 3 and index 5, and the label shows element 3 with "[3]".
            index = index - 1;
        } else if (IsCommand(name, "Organizer")) {
            // After the first three arguments the elements 3 and 4 repeat.
            index = ((index - 3) % 2) + 3;
            wanted = index;
        } else {
            index = last;
            wanted = last;
        }
    }
    if (wanted < 0 || wanted > last) {
        error = "the syntax line \"" + std::string(syntax) + "\" has no element " + std::to_string(wanted);
        return false;
    }
    element = TrimBlanks(elements[static_cast<size_t>(wanted)]);
    return true;
}

bool ArgumentListText(std::string_view syntax, int32_t index, std::string& label, std::string& error) {
    label = GetUiText(465);
    const size_t equals = syntax.find('=');
    if (equals == std::string_view::npos) return true;
    const std::vector<std::string> elements = SplitAtCommas(syntax.substr(equals));
    const int32_t last = static_cast<int32_t>(elements.size()) - 1;
    if (index < 0) {
        error = "argument index " + std::to_string(index);
        return false;
    }
    // Each trimmed element from index on ends in a blank, with " , " before all but the first:
    // elements B and C from index 1 give "B  , C ".
    if (index <= last) {
        label.clear();
        for (int32_t i = index; i <= last; ++i) {
            if (i > index) label += " , ";
            label += TrimBlanks(elements[static_cast<size_t>(i)]) + " ";
        }
    } else {
        label =
            TrimBlanks(elements[static_cast<size_t>(last)]) + "[" + std::to_string(index - last + 1) + "]";
    }
    return true;
}

bool ComputeSyntaxTip(std::string_view text, int32_t caret, bool includeFileOpen,
                      const CommandSyntaxTables& tables, SyntaxTip& tip, std::string& error) {
    tip = {};
    if (includeFileOpen) tip.Label = GetUiText(557);

    // The edit box counts from 0 and names the character before the caret, so 0 becomes 1;
    // GetCommandAtCaret then turns offset into the caret's place in the command.
    int32_t offset = std::max(caret, 1);
    const std::string raw = GetCommandAtCaret(text, offset);
    if (TrimBlanks(raw).empty()) return true;
    // Blanking keeps offsets but hides a comment's commas and '=' from the counting and search
    // below; at() gives '\0' outside the command.
    const std::string command = BlankComments(raw, '~');
    const int32_t length = static_cast<int32_t>(command.size());
    const auto at = [&](int32_t position) {
        return position >= 1 && position <= length ? command[static_cast<size_t>(position - 1)] : '\0';
    };
    if (at(offset) == '~') return true; // the caret is in a comment

    // Labels set below overwrite each other in order, and any return keeps the last one set.
    if (length < 3 && offset <= 1 && !includeFileOpen) tip.Label = GetUiText(598);
    const size_t equals = command.find('=');
    const int32_t equalsAt = equals == std::string::npos ? 0 : static_cast<int32_t>(equals + 1);
    if (equalsAt != 0 && equalsAt <= offset) tip.Label = GetUiText(465);
    if (equalsAt == 0) {
        if (platform::FindNoCase(command, "#include") != std::string::npos) tip.Label = GetUiText(556);
        return true;
    }
    if (at(offset) == '=' || offset < equalsAt) return true;

    const int32_t upTo = std::min(offset, length);
    // Commas up to the caret give the argument index from 0: in "Cmd= 1, 2" with the caret on the
    // 2 it is 1.
    int32_t index = static_cast<int32_t>(std::count(command.begin(), command.begin() + upTo, ','));
    // The key keeps everything up to and including '=', and is compared whole with each entry's
    // Key.
    const std::string key = TrimNulls(std::string_view(command).substr(0, equals + 1));

    const SyntaxEntry* found = nullptr;
    // A new entry matches by its constant name found as a whole word (FindNoCase's index from 0 is
    // passed on from 1) or by its key; the first matching entry wins. Only the first place of the
    // name is tested.
    for (const SyntaxEntry& entry : tables.NewCommandSyntaxList) {
        if (!entry.ConstantName.empty()) {
            const size_t where = platform::FindNoCase(command, entry.ConstantName);
            if (where != std::string::npos &&
                IsWholeWordAt(command, entry.ConstantName, static_cast<long>(where + 1))) {
                found = &entry;
                break;
            }
        }
        if (!entry.Key.empty() && platform::EqualsNoCase(entry.Key, key)) {
            found = &entry;
            break;
        }
    }
    if (!found) {
        for (const SyntaxEntry& entry : tables.OldCommandSyntaxList) {
            if (!entry.Key.empty() && platform::EqualsNoCase(entry.Key, key)) {
                found = &entry;
                break;
            }
        }
    }
    if (!found) return true;

    std::string element;
    // The label uses the index as GetSyntaxArgument left it; on failure tip keeps the label set
    // above.
    if (!GetSyntaxArgument(found->Syntax, index, element, error)) return false;
    std::string label;
    if (!ArgumentListText(found->Syntax, index, label, error)) return false;
    tip.ToolTip = element;
    tip.Label = label;
    return true;
}

} // namespace tavrel
