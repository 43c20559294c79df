#pragma once
// The syntax hint of the script editor: which command and which argument the caret stands in,
// and the syntax line of that command. Positions here count from 1, as the text procedures do;
// the caret position of the edit box names the character just before the caret.
#include "tavrel/frame/trle_folders.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The line that holds `position`: from 2 characters after the last CR at or before it (1 when
// there is none) up to the first CR at or after that start (the text length + 1 when none).
std::string GetLineAround(std::string_view text, int32_t position, int32_t& lineStart, int32_t& lineEnd);

// The command around `position` with its continuation lines (a line that holds ">" outside its
// comment goes on in the next line), comments and line breaks included. `position` comes back
// as the offset of the caret in the command text.
std::string GetCommandAtCaret(std::string_view text, int32_t& position);

// Every character from a ";" up to the next CR or LF becomes `fill`.
std::string BlankComments(std::string_view text, char fill);

// The syntax element of argument `index` (0 for the first); an argument past the last element
// is mapped onto the command's repeating group, which may change `index`. False (with the
// reason) when the syntax line is too short for its group.
bool GetSyntaxArgument(std::string_view syntax, int32_t& index, std::string& element, std::string& error);

// The hint label's text for argument `index`: that element and those after it. False (with the
// reason) for an index that the syntax cannot show.
bool ArgumentListText(std::string_view syntax, int32_t index, std::string& label, std::string& error);

struct SyntaxTip {
    std::string Label;   // Label_InfoToolTip
    std::string ToolTip; // the edit box's tool tip: the current argument
};

// The hint for the caret at `caret` (an edit box position, from 0) in `text`. False (with the
// reason) when a syntax line could not be used; `tip` then holds what was found before.
bool ComputeSyntaxTip(std::string_view text, int32_t caret, bool includeFileOpen,
                      const CommandSyntaxTables& tables, SyntaxTip& tip, std::string& error);

} // namespace tavrel
