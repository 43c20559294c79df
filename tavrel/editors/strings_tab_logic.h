#pragma once
// The Strings tab's rules, apart from its window: the list lines of a language section, the
// edit text of a string and back, the changes of standard and extra strings (update, add,
// remove, block renumbering), the search of the list, the "@" file references, the export and
// the main-language choice. Changes work on a LanguageFile; saving it is the caller's part.
#include "shared/path_text.h"
#include "tavrel/builder/language_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Index of "[ExtraQV]" among the section names the tab lists.
inline constexpr int32_t kExtraSectionIndex = 3;

// One line of the string list: its text and its key (the string's index in Strings, or the
// extra string's Id).
struct StringListLine {
    std::string Text;
    int32_t Key = 0;
    bool operator==(const StringListLine&) const = default;
};

// ' 12  $000C: Tomb': the index right-aligned in three characters, two blanks, "$", four
// hexadecimal digits, ": ", the stored line.
std::string FormatStandardStringLine(int32_t index, std::string_view storedLine);
// '  5  $005: Key': the same with three hexadecimal digits and the extra string's text.
std::string FormatExtraStringLine(const ExtraString& extra);

// The lines of one section: every extra string in array order for the extra section; otherwise
// the strings of standard section `sectionIndex` (none when the file has no such section).
std::vector<StringListLine> BuildStringListLines(const LanguageFile& file, int32_t sectionIndex,
                                                 bool extraSection);

// The text of an entry for the edit box: every "\n" (either case of the n) becomes CR LF.
std::string StoredToEditText(std::string_view stored);
// The edit box's text as it is stored: trimmed, every CR LF turned into "\n".
std::string EditToStoredText(std::string_view edit);
// A binary string ("&" first) gets all its letters in upper case; other texts stay as they are.
std::string UpperCaseBinaryString(std::string text);
// The edit box text of an extra string: its Id, ": " and its text as StoredToEditText gives it.
std::string ExtraEditText(const ExtraString& extra);

// Index of the extra string with this Id; -1 when there is none.
int32_t FindExtraString(const LanguageFile& file, int32_t id);

// A decimal number as the user types it (blanks around it, sign, "." or "," as decimal point,
// exponent), rounded to a whole number, halves to even. False for anything else, or a value
// that does not fit in 32 bits.
bool ParseTypedNumber(std::string_view text, int32_t& value);

// What a string of the list held when the user chose it, to find that string again once the
// file was read again: its text and its place among the strings of its section that hold the
// same text (an extra string with its Id and text unchanged is found first).
struct ChosenString {
    bool Valid = false;
    int32_t Key = 0;
    std::string Text;
    int32_t Place = 0;      // strings with an equal text before it in its section
    int32_t EqualCount = 0; // strings of the section that hold that text, itself included
};
ChosenString DescribeChosenString(const LanguageFile& file, int32_t sectionIndex, bool extraSection,
                                  int32_t key);
// The key of that string in `file`; -1 when no string holds what it held, or when the strings
// holding that text are more or fewer than before, so that it cannot be told from the others.
int32_t FindChosenString(const LanguageFile& file, int32_t sectionIndex, bool extraSection,
                         const ChosenString& chosen);

// ---- changes; each gives false with the message to show and leaves the file untouched ----

// Replaces standard string `key` with the edit text (binary strings upper-cased).
bool UpdateStandardString(LanguageFile& file, int32_t key, std::string_view editText, std::string& error);
// Stores the edit text "number: text" into the extra string whose Id is `oldKey`; the Id may
// change (the extra strings are then sorted by Id). `newKey` receives the Id stored.
bool UpdateExtraString(LanguageFile& file, int32_t oldKey, std::string_view editText, int32_t& newKey,
                       std::string& error);
// Appends an empty extra string numbered one above the largest Id (0 when there is none).
bool AppendExtraString(LanguageFile& file, int32_t& newId, std::string& error);
// Removes the extra string with this Id; the later ones move up one place.
bool DeleteExtraString(LanguageFile& file, int32_t id, std::string& error);

// Block renumbering: every extra string with an Id in first..last gets Id + newFirst - first,
// the array keeping its order. `errorIsSevere` tells a conflict (error icon) from a plain refusal.
bool MoveExtraStringBlock(LanguageFile& file, int32_t first, int32_t last, int32_t newFirst,
                          std::string& error, bool& errorIsSevere);

// ---- the list ----

// The line found by the tab's search: from the start (fromStart, or nothing selected), after the
// selected line (forward) or before it (backward); the search text is matched without regard to
// case. -1 when no line holds it.
int32_t SearchStringLines(const std::vector<std::string>& lines, std::string_view searchText,
                          int32_t selected, bool fromStart, bool forward);

// What Copy Index puts on the clipboard: "!" + the Id for an extra string, "#" + the index else.
std::string CopyIndexText(bool extraSection, int32_t key);

// The "@name.txt" part of a list line (from the "@" through the first ".txt" after it, without
// regard to case); "" when the line has none.
std::string ExternalFileReference(std::string_view line);
// The file name of such a reference: the part after the "@"; "" when the name is not a plain
// file name inside its folder.
std::string ExternalFileName(std::string_view reference);

// The name a binary string is kept under: ".txt" appended unless the name already ends so.
std::string BinaryStringFileName(std::string_view typedName);

// ---- language files and the main language ----

// `path` with its file name spelled as the folder holds it (a script may name "ENGLISH.TXT" for
// english.txt); unchanged when there is no such file.
std::string PathAsSpelledOnDisk(std::string_view path);

// The export file: "List_" + language + "_" + section + ".txt", file-name characters blanked.
std::string StringsExportFileName(std::string_view language, std::string_view section);
// The export text: every line followed by CR LF.
std::string StringsExportText(const std::vector<std::string>& lines);

// Makes `mainLanguage` the main language of the level-editor folder: deletes from that folder
// (only there) the ".dat" files of the script's other languages (`languages`, bare names), then
// copies the main language's ".dat" from the script folder when the level-editor folder has
// none. Every other file stays: plug-ins and users keep files of their own named "*.dat" there.
// Nothing happens for an empty folder or a language that is not a plain name.
void ApplyMainLanguage(std::string_view trleFolder, std::string_view mainLanguage,
                       const std::vector<std::string>& languages);

} // namespace tavrel
