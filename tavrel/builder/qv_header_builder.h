#pragma once
// The QV header of script.dat: built from the new-command lines that the parser kept, checked,
// and appended to the file written just before. AppendQVHeader also serves the language .dat
// writer and the cabinet tool.
#include "tavrel/builder/scramblers.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrel {

// Builds the header of the parsed script (BuildState().Script) and appends it to `scriptDatPath`.
// False, with the reason as a build error, when the header was not appended; a value that does
// not fit its field (an options block of 0x8000 words or more, an import mode outside 0 to 2, a
// packed array of more than 255 elements, a type code above 255, a value of the random tag block
// above 255) is such an error too. `random` draws the random tag block's length; empty: the
// program's generator.
bool SaveHeaderQVData(std::string_view scriptDatPath, const RandomFn& random = {});

// Walks the fields and the mini-tags of the options and level blocks; true when the structure is
// sound and the mini-tags found (those with data) number `expectedMiniTags`. Adds a build error
// otherwise.
bool VerifyHeaderQV(std::span<const uint16_t> words, int32_t count, int32_t expectedMiniTags);

// Appends "QV", the first `count` words, the end mark, "QVLT" and the block size to the existing
// file (through an atomic rewrite: a failed write leaves the file as it was). A missing file shows
// its message box and gives false. A failed write gives false with its reason in `writeError`;
// without `writeError` the reason is shown in a message box.
bool AppendQVHeader(std::string_view path, std::span<const uint16_t> words, int32_t count,
                    std::string* writeError = nullptr);

// Every new command's UseCount back to 0.
void ResetCommandCounters();

// Logs the commands used in the section whose maximum is not 1, most used first.
void LogRepeatStatistics();

} // namespace tavrel
