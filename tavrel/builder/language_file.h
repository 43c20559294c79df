#pragma once
// Game language files (english.txt, german.txt ...): the text format, its reader and writer, and
// the line processing that turns a line into the text the game shows.
//
// The file is ANSI text; a line ends at CR or CR LF (a lone LF stays inside the line). Standard
// sections open at "[Strings]", "[PSXStrings]" or "[PCStrings]" (numbered by the order of their
// headers); every line of a section that is not empty and does not begin with ";" is a string.
// "[ExtraQV]" ends them: its lines are "number: text" up to "THE LAST STRING ENTRY".
//
// The format part (ParseLanguageText, BuildLanguageText, the line procedures) is plain C++ that
// reports through a LanguageReport; ReadLanguageTxt and SaveLanguageTxt bind it to the build
// state (CurrentLanguage, build messages, build log).
#include "shared/file_stamp.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Standard sections a record keeps; a file with more is refused.
inline constexpr int32_t kMaxLanguageSections = 6;
inline constexpr int32_t kMaxExtraStringId = 32767;
inline constexpr std::string_view kLastStringEntry = "THE LAST STRING ENTRY";

struct ExtraString {
    int16_t Id = 0;
    std::string Text; // as read and trimmed: escapes and a leading "@" kept
    bool operator==(const ExtraString&) const = default;
};

// One parsed language file. Its section header names are LanguageSectionNames (name_tables.h).
// Where things stand in the file they were read from, for messages. It is not part of what the
// file holds, so two records compare equal whatever their lines are.
struct SourceLines : std::vector<int32_t> {
    bool operator==(const SourceLines&) const { return true; }
};
// The file on disk as it was when the record was read or last saved; not part of what it holds.
struct DiskStamp : FileStamp {
    bool operator==(const DiskStamp&) const { return true; }
};

struct LanguageFile {
    int32_t StringCount = 0;    // strings of section 0
    int32_t PsxStringCount = 0; // strings of section 1
    int32_t PcStringCount = 0;  // strings of section 2
    int32_t ExtraCount = 0;
    // Every string line of the standard sections in file order, as read after EscapeControlChars
    // (labels, comments and escapes kept).
    std::vector<std::string> Strings;
    std::vector<ExtraString> ExtraStrings;
    // Per section: the sum over its strings of (game-text length + 1).
    std::array<int32_t, kMaxLanguageSections> SectionSize{};
    // Per section: index in Strings of its first string; the entry after the last section read
    // holds TotalCount.
    std::array<int32_t, kMaxLanguageSections + 1> SectionFirst{};
    int32_t SectionCount = 0;
    int32_t TotalCount = 0;
    // Per string: the sum of (game-text length + 1) over all strings before it, across sections.
    std::vector<int32_t> StringOffsets;
    std::string FilePath; // the language file last read
    // Per string: its line number in the file, from 1, for messages about the string.
    SourceLines StringLines;
    DiskStamp ReadStamp;

    bool operator==(const LanguageFile&) const = default;
};

// Where the format code reports: Message receives build messages (line -1), UiText gives a
// numbered UI text with its placeholders filled. Either may be left unset.
struct LanguageReport {
    std::function<void(int32_t line, bool isError, const std::string& text)> Message;
    std::function<std::string(int32_t number, std::string_view r1, std::string_view r2)> UiText;
};

// UI texts of the reader.
inline constexpr int32_t kTextLanguageMissing = 258;    // followed by the file name
inline constexpr int32_t kTextExtraNoColon = 259;       // ~1 file name, ~2 line
inline constexpr int32_t kTextExtraNotNumber = 260;     // ~1 file name, ~2 line
inline constexpr int32_t kTextExtraOutOfRange = 261;    // ~1 file name, ~2 line
inline constexpr int32_t kTextLanguageUnreadable = 722; // ~1 file name, ~2 reason
inline constexpr int32_t kTextTooManySections = 723;    // ~1 file name, ~2 the header line

// ---- line procedures ----

// The text up to its first ";" (without it); unchanged when it has none. No trimming.
std::string StripComment(std::string_view text);
// TAB -> "\t", LF -> "\n", code 23 -> "\x17", code 20 -> "\x14".
std::string EscapeControlChars(std::string_view text);
// Turns a line into its game text in place: trimmed, cut at its first ";", "\xNN", "\t" and "\n"
// resolved, and with cutLabel a leading label such as "Intro:" removed. False (after an error
// message naming `filePath`) when "\x" is not followed by two hexadecimal digits.
bool ProcessLanguageLine(std::string& text, bool cutLabel, std::string_view filePath,
                         const LanguageReport& report);
// The game text of a stored standard string: ProcessLanguageLine with label cutting, trimmed.
bool GameTextOf(std::string_view storedLine, std::string& gameText, std::string_view filePath,
                const LanguageReport& report);

// ---- the format ----

// Parses the bytes of a language file into a fresh `file` (its FilePath set to `path`). False
// after the report's message when a line fails; `file` is then incomplete and must not be used.
bool ParseLanguageText(std::string_view bytes, std::string_view path, LanguageFile& file,
                       const LanguageReport& report);
// The text of the file as SaveLanguageTxt writes it: headers, strings and extra strings, CR LF
// after every line.
std::string BuildLanguageText(const LanguageFile& file);

// ---- bound to the build state ----

// Reads the file into CurrentLanguage; true on success. On failure (reported as build messages)
// CurrentLanguage stays as it was, so a later save cannot cut the user's file short.
bool ReadLanguageTxt(std::string_view path);
// Writes CurrentLanguage back to its FilePath through an atomic save; a failure is reported with a
// message box and gives false. A file that another program changed since it was read or saved is
// overwritten only when the user agrees; otherwise it stays as it is, CurrentLanguage keeps the
// edits, and the result is false.
bool SaveLanguageTxt();
// ProcessLanguageLine with CurrentLanguage's path in its message and the build messages as report.
bool ProcessLanguageLine(std::string& text, bool cutLabel);

} // namespace tavrel
