#pragma once
// The font formatting file: a checksum byte, the block's global words and its character
// records, little-endian. The same bytes travel inside the font texture. Plain C++, shared by
// the font editor and the program that builds the default setfont.bin.
#include "tavrel/frame/font_record.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The sum of the bytes after the first, modulo 256.
uint8_t FontSum(std::string_view bytes);

// Store mode writes the sum into byte 0 and gives True; verify mode tells whether byte 0 holds
// it. An empty array has no byte 0: False.
bool FontChecksum(bool store, std::string& bytes);

// Reads the header and the declared records into `block` (its work fields are kept). A file
// shorter than its header and records, or declaring a count outside 0 to 257, is refused before
// anything is changed: False with the reason. The checksum is not looked at here.
bool ParseFontFormatting(std::string_view bytes, FontFormatting& block, std::string& error);

// The file image of the block with the right checksum in its first byte: 14 + 12 x count bytes.
// A count outside 0 to 257 is written as the nearest of the two, with that many records.
std::string SerializeFontFormatting(const FontFormatting& block);

} // namespace tavrel
