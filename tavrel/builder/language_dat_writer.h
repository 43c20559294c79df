#pragma once
// The language .dat files that the game reads: three string counts, the section sizes, one offset
// per string and the scrambled strings, each ended by a 0 byte; when the language has extra
// strings, a QV header with one field (tag 0x800A) follows for the engine library. Every number
// of the game's part is a 16-bit word.
#include "tavrel/builder/language_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Every character of the text combined with the string key (the length stays the same).
std::string ScrambleText(std::string_view text);

// The game's part of the .dat (everything before the QV header). False, with the reason in
// `error`, when a count, a section size or an offset does not fit its 16-bit word, or when a
// string's game text cannot be formed.
bool BuildLanguageDatBytes(const LanguageFile& file, std::string& bytes, std::string& error);

// The words of the extra strings' field: size word(s), tag 0x800A, the count, then per string its
// Id, its number of text words and the scrambled text words. `texts` are the strings' final texts
// in ExtraStrings order. False, with the reason in `error`, when a value does not fit its word.
bool BuildExtraStringsField(const LanguageFile& file, const std::vector<std::string>& texts,
                            std::vector<uint16_t>& field, std::string& error);

// Writes the .dat of BuildState().CurrentLanguage to `path` (the driver passes the language file's
// path with the extension ".DAT"). True on success. On a failure, reported as a build error, no
// .dat is left at `path`.
bool WriteLanguageDat(const std::string& path);

} // namespace tavrel
