#pragma once
// The coloured copy of a script file: the editor's text as rich text, in which a markbook line
// is pure red and every other line black. The writer emits the few rich-text words the copy
// needs; the reader takes text and colours from any plain rich-text file (groups, control words,
// hex and Unicode escapes, the colour table) and skips what it does not show.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Rich text of `text` (Windows-1252, CR LF breaks) with one colour per line: red when the line's
// entry in `redLines` is true, black otherwise.
std::string WriteColouredRtf(std::string_view text, const std::vector<bool>& redLines);

// The text (CR LF breaks) and line colours of rich text; a line is red when all its characters
// are pure red (an empty line when the colour at its end is). False with the reason for text
// that is not rich text or is cut short.
bool ReadColouredRtf(std::string_view rtf, std::string& text, std::vector<bool>& redLines,
                     std::string& error);

// The 12-byte stamp of the coloured copy: the text file's size and modification time when the
// copy was written.
struct ColourStamp {
    int32_t Size = 0;
    double Modified = 0.0; // days since 30 December 1899, the fraction the time of day
};

std::string WriteColourStamp(const ColourStamp& stamp);
// False when fewer than 12 bytes are given.
bool ReadColourStamp(std::string_view bytes, ColourStamp& stamp);

// The stamp of a file as it is now; false when it cannot be read.
bool ColourStampOfFile(std::string_view path, ColourStamp& stamp);

// clr_<name>.rtf and clr_<name>.bin beside the text file.
std::string ColouredCopyPath(std::string_view textPath);
std::string ColourStampPath(std::string_view textPath);

} // namespace tavrel
