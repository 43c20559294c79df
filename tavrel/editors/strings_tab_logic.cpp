/*
 * Pure rules behind the Strings tab. They turn a language record into list lines, convert strings
 * between their stored form and their edit-box form, and make checked changes to standard and
 * extra strings, each reporting its refusal through an error text. Standard strings are keyed by
 * their index in Strings and grouped into sections by SectionFirst, while extra strings are keyed
 * by their Id in ExtraStrings. DescribeChosenString and FindChosenString work as a pair: the first
 * records what the list showed, and the second finds that string again in a record read anew. The
 * file also builds search results, export and external-file names, and applies the main language
 * to the level-editor folder.
 */
#include "tavrel/editors/strings_tab_logic.h"

#include "platform/paths.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/editors/reference_rows.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tavrel {
namespace {

constexpr int32_t kTextExtraNeedsIndex = 300;

// The Id field is int16_t, so every id is checked here before it is narrowed into it.
bool IsValidExtraId(int64_t id) {
    return id >= 0 && id <= kMaxExtraStringId;
}

// The keys of standard section `sectionIndex`: first, up to but not including end.
bool SectionRange(const LanguageFile& file, int32_t sectionIndex, int32_t& first, int32_t& end) {
    // A section ends where the next one's first key begins. Both bounds are clamped, so a damaged
    // table gives a short or empty range instead of an index past Strings. Example: with 10
    // strings and first keys 4 and 12, the range is 4 to 10.
    if (sectionIndex < 0 || sectionIndex >= file.SectionCount || sectionIndex >= kMaxLanguageSections)
        return false;
    const auto total = static_cast<int32_t>(file.Strings.size());
    first = std::clamp(file.SectionFirst[static_cast<size_t>(sectionIndex)], 0, total);
    end = std::clamp(file.SectionFirst[static_cast<size_t>(sectionIndex) + 1], first, total);
    return true;
}

} // namespace

std::string FormatStandardStringLine(int32_t index, std::string_view storedLine) {
    // The decimal key and its hexadecimal form (four digits here, three for extra ids) come before
    // the text exactly as stored, so the line still shows the \n escapes of the file.
    return PadNumber(index, 3, false) + "  $" + HexPadded(index, 4) + ": " + std::string(storedLine);
}

std::string FormatExtraStringLine(const ExtraString& extra) {
    return PadNumber(extra.Id, 3, false) + "  $" + HexPadded(extra.Id, 3) + ": " + extra.Text;
}

std::vector<StringListLine> BuildStringListLines(const LanguageFile& file, int32_t sectionIndex,
                                                 bool extraSection) {
    std::vector<StringListLine> lines;
    // The extra section lists every extra string in record order, keyed by Id. A standard section
    // lists its index range, and an invalid section gives an empty list.
    if (extraSection) {
        lines.reserve(file.ExtraStrings.size());
        for (const ExtraString& extra : file.ExtraStrings)
            lines.push_back({FormatExtraStringLine(extra), extra.Id});
        return lines;
    }
    int32_t first = 0;
    int32_t end = 0;
    if (!SectionRange(file, sectionIndex, first, end)) return lines;
    for (int32_t i = first; i < end; ++i)
        lines.push_back({FormatStandardStringLine(i, file.Strings[static_cast<size_t>(i)]), i});
    return lines;
}

// The file keeps a line break as a backslash followed by n or N, and each such pair becomes CR LF.
// A backslash before any other character, or at the end, is kept as it is.
std::string StoredToEditText(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size() && (stored[i + 1] == 'n' || stored[i + 1] == 'N')) {
            out += "\r\n";
            ++i;
        } else {
            out += stored[i];
        }
    }
    return out;
}

std::string EditToStoredText(std::string_view edit) {
    // Blanks are trimmed first, and only CR LF pairs become \n, so a lone LF stays a raw
    // character. Both \n and \N come back as \n.
    return ReplaceText(TrimBlanks(edit), "\r\n", "\\n");
}

// Only texts that begin with '&' are changed, and only ASCII letters a to z are raised.
std::string UpperCaseBinaryString(std::string text) {
    if (text.empty() || text.front() != '&') return text;
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string ExtraEditText(const ExtraString& extra) {
    // UpdateExtraString parses this same "id: text" form back, so the user renumbers a string by
    // changing the number before the colon.
    return std::to_string(extra.Id) + ": " + StoredToEditText(extra.Text);
}

ChosenString DescribeChosenString(const LanguageFile& file, int32_t sectionIndex, bool extraSection,
                                  int32_t key) {
    // Place counts the equal texts before the chosen one in list order, and EqualCount counts all
    // of them, the chosen one included. Example: texts A, B, A, A with the key on the third gives
    // Place 1 and EqualCount 3.
    ChosenString chosen;
    if (extraSection) {
        const int32_t slot = FindExtraString(file, key);
        // An unknown key leaves Valid false, and FindChosenString answers that with -1.
        if (slot < 0) return chosen;
        chosen = {true, key, file.ExtraStrings[static_cast<size_t>(slot)].Text, 0, 0};
        for (size_t i = 0; i < file.ExtraStrings.size(); ++i) {
            if (file.ExtraStrings[i].Text != chosen.Text) continue;
            if (static_cast<int32_t>(i) < slot) ++chosen.Place;
            ++chosen.EqualCount;
        }
        return chosen;
    }
    int32_t first = 0;
    int32_t end = 0;
    if (!SectionRange(file, sectionIndex, first, end) || key < first || key >= end) return chosen;
    chosen.Valid = true;
    chosen.Key = key;
    chosen.Text = file.Strings[static_cast<size_t>(key)];
    for (int32_t i = first; i < end; ++i) {
        if (file.Strings[static_cast<size_t>(i)] != chosen.Text) continue;
        if (i < key) ++chosen.Place;
        ++chosen.EqualCount;
    }
    return chosen;
}

int32_t FindChosenString(const LanguageFile& file, int32_t sectionIndex, bool extraSection,
                         const ChosenString& chosen) {
    if (!chosen.Valid) return -1;
    // The keys of the strings that hold the chosen text, in the order of the list.
    std::vector<int32_t> equal;
    if (extraSection) {
        // The same number and text is the same string; another program may also have renumbered it.
        const int32_t slot = FindExtraString(file, chosen.Key);
        // The same id still holding the same text is taken as the same string without any
        // counting.
        if (slot >= 0 && file.ExtraStrings[static_cast<size_t>(slot)].Text == chosen.Text) return chosen.Key;
        for (const ExtraString& extra : file.ExtraStrings)
            if (extra.Text == chosen.Text) equal.push_back(extra.Id);
    } else {
        int32_t first = 0;
        int32_t end = 0;
        if (!SectionRange(file, sectionIndex, first, end)) return -1;
        for (int32_t i = first; i < end; ++i)
            if (file.Strings[static_cast<size_t>(i)] == chosen.Text) equal.push_back(i);
    }
    // More or fewer equal texts than before: which of them was the user's cannot be told.
    if (static_cast<int32_t>(equal.size()) != chosen.EqualCount) return -1;
    // DescribeChosenString always leaves Place below EqualCount, and EqualCount now equals the
    // size of equal, so this index is in range. An extra string that another program renumbered is
    // found this way when its text is unique.
    return equal[static_cast<size_t>(chosen.Place)];
}

int32_t FindExtraString(const LanguageFile& file, int32_t id) {
    for (size_t i = 0; i < file.ExtraStrings.size(); ++i) {
        if (file.ExtraStrings[i].Id == id) return static_cast<int32_t>(i);
    }
    return -1;
}

bool ParseTypedNumber(std::string_view text, int32_t& value) {
    // from_chars takes no leading '+', so it is removed first. A comma counts as a decimal point.
    // Example: "2,5" rounds to 2 and "3.5" to 4, while a value outside int32_t fails.
    std::string number = TrimBlanks(text);
    if (!number.empty() && number.front() == '+') number.erase(0, 1);
    if (number.empty()) return false;
    std::replace(number.begin(), number.end(), ',', '.');
    // from_chars takes no hexadecimal or infinity spelling in this format, only plain decimals.
    for (char c : number) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E'))
            return false;
    }
    double parsed = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (ec != std::errc() || end != number.data() + number.size()) return false;
    const double rounded = std::nearbyint(parsed); // the default rounding: halves to even
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return false;
    value = static_cast<int32_t>(rounded);
    return true;
}

// ---- changes ----

bool UpdateStandardString(LanguageFile& file, int32_t key, std::string_view editText, std::string& error) {
    // The key is checked against all strings, not only those of the shown section.
    if (key < 0 || key >= static_cast<int32_t>(file.Strings.size())) {
        error = "INTERNAL ERROR: cann't find string with index = " + std::to_string(key);
        return false;
    }
    // Binary upper-casing runs after trimming, so the '&' test sees the first character that is
    // not a blank.
    const std::string stored = UpperCaseBinaryString(EditToStoredText(editText));
    // The file cannot hold such a line as a string: the reader would skip it or take it for a
    // header, and every later string would change its number.
    const bool isHeader =
        std::any_of(LanguageSectionNames.begin(), LanguageSectionNames.end(),
                    [&](std::string_view name) { return platform::EqualsNoCase(stored, name); });
    // An edit holding only blanks trims to nothing and is refused. Section header names are
    // matched without case.
    if (stored.empty() || stored.front() == ';' || isHeader) {
        error = GetUiText(766);
        return false;
    }
    file.Strings[static_cast<size_t>(key)] = stored;
    return true;
}

bool UpdateExtraString(LanguageFile& file, int32_t oldKey, std::string_view editText, int32_t& newKey,
                       std::string& error) {
    const std::string text = EditToStoredText(editText);
    // The first colon splits the number from the text, so the text may itself hold colons.
    const size_t colon = text.find(':');
    int32_t id = 0;
    if (colon == std::string::npos || !ParseTypedNumber(text.substr(0, colon), id)) {
        error = GetUiText(300);
        return false;
    }
    if (!IsValidExtraId(id)) {
        error = GetUiText(760, std::to_string(id));
        return false;
    }
    const std::string newText = UpperCaseBinaryString(TrimBlanks(std::string_view(text).substr(colon + 1)));
    // A string may keep its own number, but a new number must be free; otherwise the error quotes
    // the string that holds it.
    if (id != oldKey) {
        const int32_t other = FindExtraString(file, id);
        if (other >= 0) {
            error =
                "ERROR: index not free. Index you typed for current string is already used by string: \"" +
                file.ExtraStrings[static_cast<size_t>(other)].Text + "\"";
            return false;
        }
    }
    // Every check comes before the first write, so a refused edit leaves the record unchanged.
    const int32_t slot = FindExtraString(file, oldKey);
    if (slot < 0) {
        error = "INTERNAL ERROR: cann't find current slot of this string with (old) index = " +
                std::to_string(oldKey);
        return false;
    }
    ExtraString& extra = file.ExtraStrings[static_cast<size_t>(slot)];
    extra.Id = static_cast<int16_t>(id);
    extra.Text = newText;
    newKey = id;
    if (id != oldKey) {
        // The list is resorted only after a renumbering, so the string moves to its new place in
        // Id order.
        std::stable_sort(file.ExtraStrings.begin(), file.ExtraStrings.end(),
                         [](const ExtraString& a, const ExtraString& b) { return a.Id < b.Id; });
    }
    return true;
}

bool AppendExtraString(LanguageFile& file, int32_t& newId, std::string& error) {
    int32_t largest = -1;
    for (const ExtraString& extra : file.ExtraStrings) largest = std::max<int32_t>(largest, extra.Id);
    if (largest >= kMaxExtraStringId) {
        error = GetUiText(761, std::to_string(largest));
        return false;
    }
    // The new id is one above the largest, not the first gap: ids 0, 1 and 5 give 6. Starting from
    // -1 makes the first id of an empty list 0.
    newId = largest + 1;
    file.ExtraStrings.push_back({static_cast<int16_t>(newId), std::string()});
    // ExtraCount is kept equal to the size of the vector here and in DeleteExtraString.
    file.ExtraCount = static_cast<int32_t>(file.ExtraStrings.size());
    return true;
}

bool DeleteExtraString(LanguageFile& file, int32_t id, std::string& error) {
    const int32_t slot = FindExtraString(file, id);
    if (slot < 0) {
        error = "INTERNAL ERROR: can't find extra qv string with index=" + std::to_string(id);
        return false;
    }
    file.ExtraStrings.erase(file.ExtraStrings.begin() + slot);
    file.ExtraCount = static_cast<int32_t>(file.ExtraStrings.size());
    return true;
}

bool MoveExtraStringBlock(LanguageFile& file, int32_t first, int32_t last, int32_t newFirst,
                          std::string& error, bool& errorIsSevere) {
    // Refusals of the request itself (same start, reversed range) are not severe. A conflict or an
    // id out of range sets errorIsSevere.
    errorIsSevere = false;
    if (newFirst == first) {
        error = "Same index from start to end index";
        return false;
    }
    if (last < first) {
        error = GetUiText(762, std::to_string(last), std::to_string(first));
        return false;
    }
    // Example: moving 10..12 to 20 gives a shift of 10 and a new block of 20..22, and any id from
    // 20 to 22 outside the old block is a conflict. Ids inside the old block may overlap the new
    // one, so 10..12 can move to 11 when 13 is free. The int64_t values keep these sums from
    // overflowing.
    const int64_t shift = static_cast<int64_t>(newFirst) - first;
    const int64_t newLast = static_cast<int64_t>(newFirst) + (static_cast<int64_t>(last) - first);
    // All strings are checked before any id changes, so a refusal leaves the record unchanged.
    for (const ExtraString& extra : file.ExtraStrings) {
        const bool inBlock = extra.Id >= first && extra.Id <= last;
        if (!inBlock && extra.Id >= newFirst && extra.Id <= newLast) {
            error = "Error: in the new block there should be a conflict with the string " +
                    std::to_string(extra.Id) + ":" + extra.Text;
            errorIsSevere = true;
            return false;
        }
        if (inBlock && !IsValidExtraId(extra.Id + shift)) {
            error = GetUiText(763, std::to_string(extra.Id), std::to_string(extra.Id + shift));
            errorIsSevere = true;
            return false;
        }
    }
    for (ExtraString& extra : file.ExtraStrings) {
        if (extra.Id >= first && extra.Id <= last) extra.Id = static_cast<int16_t>(extra.Id + shift);
    }
    return true;
}

// ---- the list ----

int32_t SearchStringLines(const std::vector<std::string>& lines, std::string_view searchText,
                          int32_t selected, bool fromStart, bool forward) {
    const auto count = static_cast<int32_t>(lines.size());
    // A selection out of range, such as -1 for none, searches from the first line. A search from
    // the start always runs forward. Matching ignores case, the search never wraps, and -1 means
    // no line was found.
    if (selected < 0 || selected >= count) fromStart = true;
    const auto holds = [&](int32_t i) {
        return platform::FindNoCase(lines[static_cast<size_t>(i)], searchText) != std::string_view::npos;
    };
    if (fromStart || forward) {
        for (int32_t i = fromStart ? 0 : selected + 1; i < count; ++i) {
            if (holds(i)) return i;
        }
        return -1;
    }
    for (int32_t i = selected - 1; i >= 0; --i) {
        if (holds(i)) return i;
    }
    return -1;
}

std::string CopyIndexText(bool extraSection, int32_t key) {
    // Example: key 12 gives "#12" for a standard string and "!12" for an extra one.
    return (extraSection ? "!" : "#") + std::to_string(key);
}

std::string ExternalFileReference(std::string_view line) {
    // The reference runs from the first '@' to the end of the first ".txt" after it, matched
    // without case. Example: "see @Notes.TXT here" gives "@Notes.TXT".
    const size_t at = line.find('@');
    if (at == std::string_view::npos) return {};
    const size_t txt = platform::FindNoCase(line, ".txt", at);
    if (txt == std::string_view::npos) return {};
    return std::string(line.substr(at, txt + 4 - at));
}

std::string ExternalFileName(std::string_view reference) {
    // The '@' is dropped, and a name that IsPlainFileName rejects gives an empty string.
    if (reference.empty() || reference.front() != '@') return {};
    const std::string name(reference.substr(1));
    return IsPlainFileName(name) ? name : std::string();
}

std::string BinaryStringFileName(std::string_view typedName) {
    std::string name(typedName);
    // ".txt" is added unless the name already ends with it in any case.
    if (!platform::EndsWithNoCase(name, ".txt")) name += ".txt";
    return name;
}

// ---- language files and the main language ----

std::string PathAsSpelledOnDisk(std::string_view path) {
    // A missing file, or an empty name from ProgramPath, returns the path unchanged. Otherwise
    // only the file name takes the spelling ProgramPath reports, and the folder keeps the caller's
    // spelling.
    if (!FileExists(path)) return std::string(path);
    const std::string onDisk = GetFileName(platform::ProgramPath(platform::NativePath(path)));
    return onDisk.empty() ? std::string(path) : JoinPath(GetFileFolder(path), onDisk);
}

std::string StringsExportFileName(std::string_view language, std::string_view section) {
    // Example: language "English" and section "Extra" give "List_English_Extra.txt" when neither
    // holds a character that BlankFileNameChars replaces.
    return "List_" + BlankFileNameChars(language) + "_" + BlankFileNameChars(section) + ".txt";
}

std::string StringsExportText(const std::vector<std::string>& lines) {
    // Every line ends in CR LF, the last one included. An empty list gives an empty text.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void ApplyMainLanguage(std::string_view trleFolder, std::string_view mainLanguage,
                       const std::vector<std::string>& languages) {
    const std::string folder = TrimBlanks(trleFolder);
    const std::string language = TrimBlanks(mainLanguage);
    // With no folder, or a language name that IsPlainFileName rejects, nothing is removed or
    // copied.
    if (folder.empty() || !IsPlainFileName(language)) return;
    long count = 0;
    for (const std::string& path : ListFiles(folder, "*.dat", count)) {
        const std::string bare = GetBareFileName(path);
        const auto isLanguage = [&bare](const std::string& other) {
            return platform::EqualsNoCase(TrimBlanks(other), bare);
        };
        // A .dat is removed only when its bare name matches one of the listed languages, compared
        // without case against the trimmed names, and is neither the main language nor script.
        // Example: with english and french listed and french the main language, english.dat goes
        // and french.dat stays.
        if (!platform::EqualsNoCase(bare, language) && !platform::EqualsNoCase(bare, "script") &&
            std::any_of(languages.begin(), languages.end(), isLanguage))
            RemoveFile(path);
    }
    const std::string target = JoinPath(folder, language + ".dat");
    const std::string source = JoinPath(JoinPath(folder, "script"), language + ".dat");
    // The main language's .dat is copied up from the script folder only when the folder lacks it,
    // so an existing copy is never replaced.
    if (!FileExists(target) && FileExists(source)) CopyFileOverwrite(source, target);
}

} // namespace tavrel
