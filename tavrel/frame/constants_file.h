#pragma once
// Constants files: sectioned text files of one format that carry Tavrel's knowledge of the
// engine (new script commands, named constants, reference lists) and its UI texts. Three kinds
// are read at start-up: the built-in constants, which the program carries inside itself
// (scrambled), the plug-ins' "Plugin*.script" files and the user's translation
// My_Velquin_Constants.txt, both in the program folder.
#include "tavrel/frame/frame_progress.h"
#include "tavrel/frame/ui_texts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One loaded constants file. Lines of the sections other than the texts are kept trimmed of
// blanks, in file order; a section that occurs several times collects the lines of all.
struct ConstantsFile {
    std::vector<std::string> NewCommandLines;    // <START_NEW_COMMANDS>
    std::vector<std::string> ConstantLines;      // <START_CONSTANTS>
    std::vector<std::string> DamageEnemyLines;   // <START_DAMAGE_ENEMY>
    std::vector<std::string> ScanCodeLines;      // <START_SCANCODES>
    std::vector<std::string> PlaceFolderLines;   // <START_PLACEFOLDERS>
    std::vector<std::string> ConfigurationLines; // <START_CONFIGURATION>
    UiTextTable Texts;                           // <START_TEXTS>: by number, count = highest + 1

    void Clear();
};

// Source kinds of CaricaCostanti.
inline constexpr int16_t kConstantsFromFile = -1;   // a named file of the program folder
inline constexpr int16_t kConstantsFromBuiltIn = 0; // the built-in resource

// Text numbers above this are refused: the table is sized by the highest number, so one stray
// digit must not make the program reserve gigabytes.
inline constexpr int32_t kMaxUiTextNumber = 99'999;

// Parses the bytes of a constants file into `target` (appending). False with a description in
// `error` when the file cannot be used (a negative or oversized text number).
bool ParseConstantsText(std::string_view bytes, ConstantsFile& target, std::string& error,
                        const ProgressFn& progress = {});

// Loads a constants file into `target` (emptied first): the built-in resource, or with
// kConstantsFromFile the file `fileName` of the program folder. A file named after a plug-in of
// PluginConstantsTable also gives that plug-in its constant lines. Failures are logged or shown;
// the result says whether the file was loaded.
bool CaricaCostanti(ConstantsFile& target, int16_t sourceKind, std::string_view fileName = {},
                    const ProgressFn& progress = {});

// True when the line, standing outside a section, opens one ("<START_CONSTANTS>" and the other
// six tags, without regard to case, no blanks around them).
bool IsConstantsSectionTag(std::string_view line);

// A constants-file text with every ">" turned into a line break (CR LF).
std::string GreaterThanToLineBreaks(std::string_view text);

// The text of the built-in constants file, unscrambled.
std::string BuiltInConstantsText();

// Applies the configuration lines (Version, Charset, PropFont, FixedFont) of a translation to
// the active UI language. A bad charset or an unknown key is shown and ends with false.
bool ApplyConstantsConfiguration(const ConstantsFile& record);

// A number written as decimal (optional sign, fraction and exponent; rounded half to even) or as
// "$" or "#" followed by hexadecimal digits (a 32-bit pattern). Blanks around it are ignored.
// False, with `value` 0, when the text is not such a number or does not fit 32 bits.
bool ParseNumberText(std::string_view text, int32_t& value);

// Decimal numbers only (the grammar above without "$" and "#").
bool ParseDecimalText(std::string_view text, int32_t& value);

} // namespace tavrel
