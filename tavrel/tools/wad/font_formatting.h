#pragma once
// The font editor's formatting block in the program state: read from and written to formatting
// files, and taken out of and put into the top-left cell of the FONT_GRAPHICS slot's first
// texture of the loaded swd file, where its bytes lie as pixel bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The formatting files of the program folder.
std::string DefaultFontFormattingPath(); // setfont.bin
std::string FontReadWorkPath();          // TempFontRead.bin
std::string FontWriteWorkPath();         // TempFontWrite.bin

// Reads a formatting file ("" for setfont.bin) into the state's block. A missing file gives
// False silently; a damaged one is refused with a message and leaves the block as it was; a
// checksum mismatch shows its message and gives False with the fields read kept.
bool ReadFontFormatting(std::string_view path);

// Writes the state's block as a formatting file with its checksum; False with the reason.
bool WriteFontFormatting(std::string_view path, std::string* error = nullptr);

// Whether the file's first byte is the sum of the bytes after it (False when unreadable).
bool VerifyFontChecksum(std::string_view path);

// Replaces the state's block with the one stored in the font slot of the loaded swd file, read
// in the cell size and with the record count that the stored block gives in the cell's top row
// (through TempFontRead.bin). False after the checksum message when the stored block is
// unreadable or fails its checksum: the font editor then closes.
bool LoadSpriteFormatting();

// Stores the formatting file's bytes as the block in the font slot's first texture, cut or
// padded with zeros to the cell's square, and marks the view unsaved. False after a message.
bool SaveSpriteFormatting(std::string_view path);

} // namespace tavrel
