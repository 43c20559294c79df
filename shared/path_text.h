#pragma once
// Path and text procedures of the utility module: parts of paths and URLs, extensions, lines
// and quoted strings out of a larger text, script-line cleaning, character classes, padded
// and fixed-width number formatting, byte counts as text, a random whole number.
// Texts are Windows-1252 byte strings; positions count from 1. Path procedures take "\" (and,
// for Linux paths, "/") as separators; none of them looks at the file system.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Paths and names
std::string GetFileName(std::string_view path);
std::string GetFileFolder(std::string_view path);
std::string GetExtension(std::string_view path);
std::string RemoveExtension(std::string_view path);
std::string ReplaceExtension(std::string_view path, std::string_view newExtension);
std::string GetBareFileName(std::string_view path);
std::string GetLastPathPart(std::string_view pathOrUrl);
std::string RemoveLastUrlPart(std::string_view url);
// folder + separator + name; the separator is "/" when the folder is written the Linux way
// (it has a "/" and no "\"), else "\". A folder that already ends in a separator gets none.
std::string JoinPath(std::string_view folder, std::string_view name);
// True for a name that stays inside its folder: not empty, no folder separator, no drive colon,
// not "." or "..", no control characters.
bool IsPlainFileName(std::string_view name);

// Characters and character classes (each takes a one-character text)
bool IsIdentifierChar(std::string_view ch);
bool IsWordChar(std::string_view ch, bool allowUnderscore);
bool IsWholeWordAt(std::string_view text, std::string_view word, long position);
bool IsHexText(std::string_view text);

// Lines and quoted strings
std::string ReadLineAt(std::string_view text, long& position);
std::string GetValueAfterKey(std::string_view text, std::string_view key);
std::string ReadQuotedString(std::string_view text, long& position);

// Cleaning, splitting and small text operations
std::string CleanScriptLine(std::string_view line, bool keepComments);
std::string BlankSpecialChars(std::string_view text);
std::array<std::string, 3> SplitAtFirst(std::string_view text, std::string_view separator, int& count);
// Every piece between separators (exact match), empty pieces included; "" gives one piece.
std::vector<std::string_view> SplitText(std::string_view text, char separator);
// Every occurrence of `from` (exact match) replaced by `to`, left to right, in one pass that
// never looks again at what was put in. An empty `from` changes nothing.
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to);
// The words of a text: runs of characters between blanks (no empty words).
std::vector<std::string> SplitAtBlanks(std::string_view text);
std::string TrimNulls(std::string_view text);
std::string CutAtNul(std::string_view text);
bool StartsWithText(std::string_view text, std::string_view prefix);
std::string WidenText(std::string_view text);
// Leading and trailing blanks removed (blanks only, as the programs trim).
std::string TrimBlanks(std::string_view text);
// The same, as a view of `text`.
std::string_view TrimmedBlanks(std::string_view text);

// Numbers and widths
std::string HexPadded(int32_t value, int digits);
int32_t ToUnsignedWord(int32_t value);
std::string PadNumber(int32_t value, int width, bool zeroFill);
std::string FixedWidthText(std::string_view text, int width, char fill);
std::string SizeToText(double byteCount, bool bytesWord);
// 0 to n - 1; the generator is seeded once per process.
int16_t RandomInteger(int16_t n);
