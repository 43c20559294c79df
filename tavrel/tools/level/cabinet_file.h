#pragma once
// The cabinet (.mtcab): a tr4 level whose geometry was reworked outside (the meta tr4), kept for
// the family's level converter, which takes from it the kinds of data its import flags name
// when a new tr4 of the same level is built. In file order: a 276-byte header, the meta tr4 as
// the level writer stores it (geometry plain), and a copy of the meta tr4's QV header.
//
// The cabinet is built in memory and written through the atomic-write helper: a failure at any
// step leaves an existing cabinet as it was and creates nothing.
#include "tavrel/tools/level/tr4_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr int32_t kCabinetHeaderSize = 276;
inline constexpr size_t kCabinetPathLength = 256;

// OnErrorFlags: one of the three actions (or none), plus the log bit.
inline constexpr uint32_t kOnErrorMsgBox = 1;
inline constexpr uint32_t kOnErrorWarnAndUse = 2;
inline constexpr uint32_t kOnErrorWarnAndSkip = 4;
inline constexpr uint32_t kOnErrorCreateLog = 8;

struct CabinetHeader {
    int32_t HeaderSize = kCabinetHeaderSize;
    // As held: read from a file, the 256 bytes as they are; set by the window, the full path
    // (the file form cuts it or pads it with blanks to 256 bytes).
    std::string MetaTr4Path;
    double MetaTr4Date = 0; // days since 30 December 1899, local time
    uint32_t OnErrorFlags = 0;
    uint32_t ImportFlags = 0;
};

// The header's 276 bytes.
std::string EncodeCabinetHeader(const CabinetHeader& header);
// Takes the first 276 bytes; false when there are fewer. Nothing is checked.
bool DecodeCabinetHeader(std::string_view bytes, CabinetHeader& header);

// The header of an existing cabinet, for editing. False with the reason when the file cannot be
// read, is shorter than a header or does not start with the header size 276.
bool ReadCabinetHeader(std::string_view path, CabinetHeader& header, std::string& error);

// Rewrites the first 276 bytes of an existing cabinet, the rest byte for byte. Never creates a
// file: a missing or shortened cabinet gives false with the reason, as does a failed write
// (the file then stays as it was).
bool UpdateCabinetHeader(std::string_view path, const CabinetHeader& header, std::string& error);

// Writes the whole cabinet for the meta tr4 that the header names (its path trimmed of blanks).
// True on success; every failure has shown its message.
bool CreateCabinetFile(std::string_view cabinetPath, const CabinetHeader& header, Tr4Io& io);

} // namespace tavrel
