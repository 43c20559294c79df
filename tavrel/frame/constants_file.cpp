/*
 * Reads constants files: the text, from a file in the program folder or the unscrambled built-in
 * resource, is cut into lines, and a small state machine routes each line by the section tag that
 * opened it. Lines go into one trimmed-line list per section, or, for the texts section, into a
 * numbered text table. The shared number readers accept decimal with half-to-even rounding or a
 * "$"/"#" hexadecimal pattern, both limited to 32 bits. CaricaCostanti empties the target, loads
 * and parses, and hands the constant lines to a matching plug-in record;
 * ApplyConstantsConfiguration later turns a translation's configuration lines into the active UI
 * language settings.
 */
#include "tavrel/frame/constants_file.h"

#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/builtin_constants_key.h"
#include "tavrel/frame/builtin_resource.h"
#include "tavrel/frame/frame_message.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tavrel {

namespace {

enum class Section {
    None,
    NewCommands,
    Constants,
    DamageEnemy,
    ScanCodes,
    PlaceFolders,
    Configuration,
    Texts
};

struct SectionTag {
    std::string_view tag;
    Section section;
};

// Each tag is matched whole, without regard to case, against the untrimmed line, so a tag with
// blanks around it opens nothing.
constexpr std::array<SectionTag, 7> kSectionTags = {{
    {"<START_NEW_COMMANDS>", Section::NewCommands},
    {"<START_CONSTANTS>", Section::Constants},
    {"<START_DAMAGE_ENEMY>", Section::DamageEnemy},
    {"<START_SCANCODES>", Section::ScanCodes},
    {"<START_PLACEFOLDERS>", Section::PlaceFolders},
    {"<START_CONFIGURATION>", Section::Configuration},
    {"<START_TEXTS>", Section::Texts},
}};

Section SectionOfTag(std::string_view line) {
    for (const auto& t : kSectionTags) {
        if (platform::EqualsNoCase(line, t.tag)) return t.section;
    }
    return Section::None;
}

// Only Section::Texts and Section::None have no list; ParseConstantsText routes neither of them
// here, so the nullptr is never dereferenced.
std::vector<std::string>* LinesOf(ConstantsFile& file, Section section) {
    switch (section) {
    case Section::NewCommands:
        return &file.NewCommandLines;
    case Section::Constants:
        return &file.ConstantLines;
    case Section::DamageEnemy:
        return &file.DamageEnemyLines;
    case Section::ScanCodes:
        return &file.ScanCodeLines;
    case Section::PlaceFolders:
        return &file.PlaceFolderLines;
    case Section::Configuration:
        return &file.ConfigurationLines;
    default:
        return nullptr;
    }
}

// Parses the decimal number grammar and gives the value rounded half to even.
bool ReadDecimal(std::string_view text, double& value) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // At least one digit before or after the point is needed: ".5" and "5." pass, "." and "-"
    // fail. This also guarantees a non-empty text before text[0] is read below.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // Anything left over, blanks included, refuses the text; the callers trim first.
    if (i != n) return false;
    // from_chars takes no leading '+'.
    const size_t from = (text[0] == '+') ? 1 : 0;
    double parsed = 0;
    const auto result = std::from_chars(text.data() + from, text.data() + n, parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + n) return false;
    // Examples: "2.5" gives 2, "3.5" gives 4, "-2.5" gives -2 and "1e3" gives 1000; an exponent
    // too large for a double already makes from_chars fail above.
    value = std::nearbyint(parsed); // the default rounding mode rounds halves to even
    return true;
}

bool FitsInt32(double value) {
    return std::isfinite(value) && value >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           value <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A run of hexadecimal digits as a 32-bit pattern; false when it needs more than 32 bits.
bool ReadHexPattern(std::string_view digits, int32_t& value) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // Leading zeros are dropped first, keeping one for an all-zero run, so "00000000FF" counts as
    // two digits and gives 255, while nine significant digits fail.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t pattern = 0;
    for (char c : digits) {
        if (!IsHexDigit(c)) return false;
        // Setting bit 0x20 lowercases 'A' to 'F'; eight digits such as FFFFFFFF become the int32
        // -1 through the cast below.
        const uint32_t d = (c <= '9') ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
        pattern = pattern * 16 + d;
    }
    value = static_cast<int32_t>(pattern);
    return true;
}

std::string ErrorOfLoad(std::string_view description) {
    return "ERROR in CaricaCostanti(): " + std::string(description);
}

} // namespace

// Reserving the input size covers the text as it is; each '>' adds one character more.
std::string GreaterThanToLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '>')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

void ConstantsFile::Clear() {
    *this = ConstantsFile{};
}

bool IsConstantsSectionTag(std::string_view line) {
    return SectionOfTag(line) != Section::None;
}

// Blanks are trimmed before the strict grammar is applied; on any failure value stays 0.
bool ParseDecimalText(std::string_view text, int32_t& value) {
    value = 0;
    const std::string trimmed = TrimBlanks(text);
    double number = 0;
    if (!ReadDecimal(trimmed, number) || !FitsInt32(number)) return false;
    value = static_cast<int32_t>(number);
    return true;
}

bool ParseNumberText(std::string_view text, int32_t& value) {
    value = 0;
    const std::string trimmed = TrimBlanks(text);
    // A sign before the prefix, as in "-$FF", is not hexadecimal and then fails in the decimal
    // path; "$" alone fails here.
    if (!trimmed.empty() && (trimmed[0] == '$' || trimmed[0] == '#')) {
        const std::string_view digits = std::string_view(trimmed).substr(1);
        int32_t pattern = 0;
        if (digits.empty() || !ReadHexPattern(digits, pattern)) return false;
        value = pattern;
        return true;
    }
    return ParseDecimalText(trimmed, value);
}

bool ParseConstantsText(std::string_view bytes, ConstantsFile& target, std::string& error,
                        const ProgressFn& progress) {
    Section section = Section::None;
    size_t start = 0;
    int lastPercent = -1;
    // Lines end at CR or at LF alone, so a CR LF pair yields an empty line between them, which is
    // skipped; the last line needs no terminator, since start then passes the end.
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        // The percent comes from the byte offset of the line and is passed on only when it
        // changes, so progress gets at most one call per percent plus the final 1.0.
        if (progress) {
            const int percent =
                static_cast<int>(100.0 * static_cast<double>(start) / static_cast<double>(bytes.size()));
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(static_cast<double>(percent) / 100.0);
            }
        }
        start = end + 1;

        // Empty lines and comments (";" as the very first character) count nowhere.
        if (TrimBlanks(line).empty() || line.front() == ';') continue;

        // Outside a section a line is either a tag or ignored; inside one, a tag line is not
        // recognised and is stored as data until <END>.
        if (section == Section::None) {
            section = SectionOfTag(line);
            continue;
        }
        if (platform::EqualsNoCase(line, "<END>")) {
            section = Section::None;
            continue;
        }
        if (section != Section::Texts) {
            LinesOf(target, section)->push_back(TrimBlanks(line));
            continue;
        }

        // The number before '@' is trimmed by ParseDecimalText; the text after it is kept
        // untrimmed.
        const std::vector<std::string_view> parts = SplitText(line, '@');
        if (parts.size() != 2) continue; // no "@" or more than one: not a text line
        int32_t number = 0;
        // A bad number is shown and only its line is skipped; only an out-of-range number stops
        // the whole parse.
        if (!ParseDecimalText(parts[0], number)) {
            ShowFrameMessage("ERROR: the text of line: \r\n" + std::string(line) +
                                 "\r\nhan not a valid decimal number in first field",
                             platform::MsgIcon::Error);
            continue;
        }
        if (number < 0 || number > kMaxUiTextNumber) {
            error = "text number out of range (0 to " + std::to_string(kMaxUiTextNumber) +
                    ") in line: " + std::string(line);
            return false;
        }
        // Growing to number + 1 leaves any skipped numbers as default entries; a repeated number
        // overwrites the earlier text.
        if (static_cast<size_t>(number) >= target.Texts.size())
            target.Texts.resize(static_cast<size_t>(number) + 1);
        target.Texts[static_cast<size_t>(number)] = GreaterThanToLineBreaks(parts[1]);
    }
    if (progress) progress(1.0);
    return true;
}

std::string BuiltInConstantsText() {
    return ScrambleBuiltInBytes(BuiltInConstantsResource());
}

// Any sourceKind other than kConstantsFromFile loads the built-in text; target is emptied even
// when loading then fails.
bool CaricaCostanti(ConstantsFile& target, int16_t sourceKind, std::string_view fileName,
                    const ProgressFn& progress) {
    target.Clear();
    PluginConstants* plugin = nullptr;
    std::string bytes;
    if (sourceKind == kConstantsFromFile) {
        const std::string path = JoinPath(platform::ProgramFolder(), fileName);
        const std::string bareName = GetBareFileName(fileName);
        // The plug-in's constant lines are emptied as soon as it matches, so on a later failure it
        // is left with none; a successful parse copies them from target.
        for (PluginConstants& record : State().Constants.PluginConstantsTable) {
            if (platform::EqualsNoCase(record.Name, bareName)) {
                record.ConstantLines.clear();
                plugin = &record;
                break;
            }
        }
        // A missing or empty file is only logged, while a read error or a parse error is shown.
        if (!FileExists(path)) {
            WriteProgramLog("No translation file. Missing in root folder: " + path);
            return false;
        }
        std::string readError;
        if (!platform::ReadFileBytes(path, bytes, &readError)) {
            ShowFrameMessage(ErrorOfLoad(readError), platform::MsgIcon::Error);
            return false;
        }
        if (bytes.empty()) {
            WriteProgramLog("ERROR: constant file is empty: " + path);
            return false;
        }
    } else {
        bytes = BuiltInConstantsText();
        if (bytes.empty()) {
            WriteProgramLog("ERROR: the built-in constants are empty");
            return false;
        }
    }

    std::string error;
    if (!ParseConstantsText(bytes, target, error, progress)) {
        ShowFrameMessage(ErrorOfLoad(error), platform::MsgIcon::Error);
        return false;
    }
    if (plugin) plugin->ConstantLines = target.ConstantLines;
    return true;
}

// Keys are compared as they stand, so a blank before '=' makes a key unknown, and lines without
// exactly one '=' are skipped. Keys applied before a failing line stay applied, and UiFontActive
// is set only when every line passes, which includes having no lines at all.
bool ApplyConstantsConfiguration(const ConstantsFile& record) {
    UiLanguageSettings& active = State().UiLanguages.ActiveUiLanguage;
    const std::string fileName(kTranslationFileName);
    for (const std::string& line : record.ConfigurationLines) {
        const std::vector<std::string_view> parts = SplitText(line, '=');
        if (parts.size() != 2) continue;
        const std::string_view key = parts[0];
        const std::string value = TrimBlanks(parts[1]);
        if (platform::EqualsNoCase(key, "Version")) {
            active.Name = value;
        } else if (platform::EqualsNoCase(key, "Charset")) {
            int32_t charset = 0;
            if (!ParseDecimalText(value, charset)) {
                ShowFrameMessage("Internal error: not valid number for 'charset=' command in "
                                 "<START_CONFIGURATION>' section of " +
                                     fileName,
                                 platform::MsgIcon::Error);
                return false;
            }
            active.Charset = charset;
        } else if (platform::EqualsNoCase(key, "PropFont")) {
            active.PropFont = value;
        } else if (platform::EqualsNoCase(key, "FixedFont")) {
            active.FixedFont = value;
        } else {
            ShowFrameMessage("Internal error: unknown command in <START CONFIGURATION> section of " +
                                 fileName + " file. Unknown '" + std::string(key) + "' command",
                             platform::MsgIcon::Error);
            return false;
        }
    }
    State().UiLanguages.UiFontActive = true;
    return true;
}

} // namespace tavrel
