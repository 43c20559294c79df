/*
 * Builds the rows of the Reference tab for each category from the program state and the help
 * files, with no widgets involved. ReferenceList::Fill records the category and rebuilds all of
 * its row data. Every accessor then goes through Row, which checks bounds, and through
 * ReferenceControlsFor, which decides what a category offers. Search and FindSearchSelection share
 * the rule that letter case is ignored and words are split at blanks. ListExportText takes command
 * categories from the help table in file order, and every other category from the rows.
 */
#include "tavrel/editors/reference_rows.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"

#include <algorithm>
#include <limits>

namespace tavrel {
namespace {

// Row descriptions, search texts and exports all join their lines with this.
constexpr std::string_view kCrLf = "\r\n";

// Pads with blanks up to the width and never cuts: "ab" with width 4 becomes "ab  ", and "abcdef"
// stays whole.
std::string LeftAligned(std::string_view text, size_t width) {
    std::string out(text);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// Splits a reference line at ":"; true only for exactly two parts.
bool SplitInTwo(std::string_view line, std::string_view& first, std::string_view& second) {
    const size_t colon = line.find(':');
    // A line with no colon or with a second one is rejected: "12:a:b" fails, while "12:" passes
    // with an empty name.
    if (colon == std::string_view::npos || line.find(':', colon + 1) != std::string_view::npos) return false;
    first = line.substr(0, colon);
    second = line.substr(colon + 1);
    return true;
}

// A hex number as IsHexText accepts it (a leading "-" negates); false when it needs more than
// 32 bits.
bool ReadHexNumber(std::string_view text, int32_t& value) {
    if (!IsHexText(text)) return false;
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return false;
    // The value is built in 64 bits and checked after every digit, so a ninth significant digit
    // such as in "100000000" fails before it could wrap.
    uint64_t v = 0;
    for (const char c : text) {
        // `c | 0x20` lowercases A to F; this relies on IsHexText having let only hex digits
        // through.
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        v = v * 16 + static_cast<uint64_t>(digit);
        if (v > std::numeric_limits<uint32_t>::max()) return false;
    }
    uint32_t bits = static_cast<uint32_t>(v);
    // The value is negated in unsigned arithmetic: "-1" becomes 0xFFFFFFFF, which reads as -1, and
    // so does "FFFFFFFF" without a sign.
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}

// A linear search by name that ignores case; the first match wins, and the result is null when
// nothing matches.
const ObjectsEnum* FindEnum(const ObjectsEnumTable& table, std::string_view name) {
    for (const ObjectsEnum& e : table) {
        if (platform::EqualsNoCase(e.Name, name)) return &e;
    }
    return nullptr;
}

std::string ConstantDescription(const MnemonicConstant& constant) {
    // A constant from a plugin gets the plugin's name in parentheses in front of its description.
    if (constant.PluginId > 0) return "(" + GetPluginName(constant.PluginId) + ") " + constant.Description;
    return constant.Description;
}

bool SearchesDescription(int32_t category) {
    // These categories have descriptions that a search can look in; the tab uses the same four to
    // select the match in the description box.
    return category == kRefNewCommands || category == kRefOldCommands || category == kRefConstants ||
           category == kRefOcbList;
}

} // namespace

ReferenceControls ReferenceControlsFor(int32_t category) {
    // Fields are in the order InfoShown, CopyValue, CopyName, SoundPreview. Any unlisted category,
    // including -1 before a fill, gets all false, so Description and ValueText return nothing for
    // it.
    switch (category) {
    case kRefObjectSlots:
        return {false, true, true, false};
    case kRefSounds:
        return {true, true, true, true};
    case kRefNewCommands:
    case kRefOldCommands:
        return {true, false, true, false};
    case kRefConstants:
        return {true, true, true, false};
    case kRefEnemyDamages:
        return {true, false, false, false};
    case kRefScanCodes:
    case kRefPlaceFolders:
        return {false, true, false, false};
    case kRefOcbList:
        return {true, false, false, false};
    case kRefStatics:
        return {false, true, false, false};
    default:
        return {};
    }
}

std::string BlankFileNameChars(std::string_view text) {
    // After BlankSpecialChars, each byte below 32 and each '*' becomes a blank one for one.
    std::string out = BlankSpecialChars(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 32 || c == '*') c = ' ';
    }
    return out;
}

// ---- row formats ----

std::string FormatSlotRow(int32_t index, std::string_view member) {
    // The decimal index is padded to 3, followed by the index in 4-digit hex and the member name.
    return PadNumber(index, 3, false) + "  $" + HexPadded(index, 4) + ": " + std::string(member);
}

std::string FormatSoundRow(int32_t index, const SoundRecord& sound) {
    // A name longer than its column is shown whole: cutting it would hide what tells sounds apart.
    return PadNumber(index, 4, false) + "  $" + HexPadded(index, 4) + ":  " + LeftAligned(sound.Name, 23) +
           "  " + sound.SampleText;
}

std::string FormatHelpRow(std::string_view tag, std::string_view text) {
    // Doubled line breaks are made single, then only the first remaining CR LF becomes a blank, so
    // the tag, the first line and the second line share the row; later breaks stay in the row
    // text.
    std::string body = ReplaceText(text, "\r\n\r\n", kCrLf);
    const size_t firstBreak = body.find(kCrLf);
    if (firstBreak != std::string::npos) body.replace(firstBreak, kCrLf.size(), " ");
    return LeftAligned(tag, 20) + " " + body;
}

std::string FormatOcbRow(std::string_view tag, std::string_view text) {
    // The tag is padded to 29 columns, then a blank and the text.
    return LeftAligned(tag, 29) + " " + std::string(text);
}

std::string FormatConstantRow(const MnemonicConstant& constant) {
    // Values above 65535 get 8 hex digits and a "." where the decimal column would be; all other
    // values, negative ones included, get a 5-wide decimal and 4 hex digits.
    if (constant.Value > 65535) {
        return "    .  $" + HexPadded(constant.Value, 8) + ": " + constant.Name;
    }
    return PadNumber(constant.Value, 5, false) + "  $" + HexPadded(constant.Value, 4) + ": " + constant.Name;
}

bool FormatScanCodeRow(std::string_view line, std::string& row, int32_t& number) {
    std::string_view first, name;
    if (!SplitInTwo(line, first, name)) return false;
    // Only the number part is trimmed; the name after the colon is kept exactly as written.
    const std::string trimmed = TrimBlanks(first);
    if (trimmed.empty() || !ParseDecimalText(trimmed, number)) return false;
    row = PadNumber(number, 2, false) + "  ($" + HexPadded(number, 2) + ") :  " + std::string(name);
    return true;
}

bool FormatPlaceFolderRow(std::string_view line, std::string& row, int32_t& number) {
    std::string_view first, name;
    if (!SplitInTwo(line, first, name)) return false;
    // The hex part is not trimmed first, so whether blanks around it are accepted is up to
    // IsHexText.
    if (!ReadHexNumber(first, number)) return false;
    row = "#" + HexPadded(number, 4) + " : " + std::string(name);
    return true;
}

bool FindSearchSelection(std::string_view description, std::string_view searchText, size_t& start,
                         size_t& length) {
    // For example, with the search "fire rate" and a description that holds only "rate", the whole
    // text fails. Both words have 4 letters, so "fire" stays the longest, because of the strict
    // comparison, and the result is false even though "rate" occurs.
    const std::string whole = TrimBlanks(searchText);
    if (whole.empty()) return false;
    size_t at = platform::FindNoCase(description, whole);
    if (at != std::string_view::npos) {
        start = at;
        length = whole.size();
        return true;
    }
    std::string longest;
    for (const std::string& word : SplitAtBlanks(whole)) {
        if (word.size() > longest.size()) longest = word;
    }
    at = platform::FindNoCase(description, longest);
    // The empty check also covers a search text whose split gives no words.
    if (longest.empty() || at == std::string_view::npos) return false;
    start = at;
    length = longest.size();
    return true;
}

// ---- the list ----

void ReferenceList::Fill(int32_t category, TavrelState& state) {
    // The category is stored before any early return, so the controls follow the new category even
    // when the list stays empty.
    category_ = category;
    // All three stores are cleared, so nothing from the previous category survives.
    rows_.clear();
    helpEntries_.clear();
    sounds_.clear();
    switch (category) {
    case kRefObjectSlots:
    case kRefStatics: {
        const std::string_view name = category == kRefObjectSlots ? "object_types" : "static_types";
        const ObjectsEnum* found = FindEnum(state.ObjectsEnums, name);
        // A missing enum is reported and leaves no rows.
        if (found == nullptr) {
            platform::Ui().Message("INTERNAL ERROR: cann't find '" + std::string(name) +
                                       "' in objects.h file",
                                   platform::MsgButtons::Ok);
            return;
        }
        int32_t count = static_cast<int32_t>(found->Members.size());
        if (category == kRefStatics && count > 0) --count; // the last member only counts the statics
        for (int32_t j = 0; j < count; ++j) {
            ReferenceRow row;
            row.Text = FormatSlotRow(j, found->Members[j]);
            // Both the list data and the copied value are the member's position in the enum.
            row.ItemData = row.Value = j;
            if (category == kRefObjectSlots) row.Name = found->Members[j];
            rows_.push_back(std::move(row));
        }
        return;
    }
    case kRefSounds:
        // The sound table is held in the list because Sound() and row.Sound index into sounds_,
        // not into the state.
        sounds_ = state.Sounds;
        for (int32_t i = 0; i < static_cast<int32_t>(sounds_.size()); ++i) {
            ReferenceRow row;
            row.Text = FormatSoundRow(i, sounds_[i]);
            row.ItemData = row.Value = i;
            row.Name = sounds_[i].Name;
            row.Description = sounds_[i].ListLine;
            row.Sound = i;
            rows_.push_back(std::move(row));
        }
        return;
    case kRefNewCommands:
    case kRefOldCommands:
        FillHelpCategory(category, state);
        return;
    case kRefOcbList:
        FillOcbCategory(state);
        return;
    case kRefConstants: {
        const auto& table = state.Constants.MnemonicConstantTable;
        // The row count is known in advance; it is one row per table entry.
        rows_.reserve(table.size());
        for (int32_t i = 0; i < static_cast<int32_t>(table.size()); ++i) {
            ReferenceRow row;
            row.Text = FormatConstantRow(table[i]);
            // Unlike the other categories, ItemData is the table index here, while Value is the
            // constant's own value.
            row.ItemData = i;
            row.Value = table[i].Value;
            row.Name = table[i].Name;
            row.Description = ConstantDescription(table[i]);
            rows_.push_back(std::move(row));
        }
        return;
    }
    case kRefEnemyDamages: {
        const auto& lines = state.Constants.BuiltInConstants.DamageEnemyLines;
        for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i) {
            ReferenceRow row;
            row.Text = lines[i];
            row.ItemData = row.Value = i;
            // The line with the detail lines (TAB-indented) that follow it.
            row.Description = lines[i] + std::string(kCrLf);
            // The gathering stops at the first line that is empty or does not start with TAB.
            // Detail lines still get their own rows, each with the detail lines that follow it.
            for (size_t k = static_cast<size_t>(i) + 1;
                 k < lines.size() && !lines[k].empty() && lines[k][0] == '\t'; ++k) {
                row.Description += lines[k] + std::string(kCrLf);
            }
            rows_.push_back(std::move(row));
        }
        return;
    }
    case kRefScanCodes:
    case kRefPlaceFolders: {
        const auto& lines = category == kRefScanCodes ? state.Constants.BuiltInConstants.ScanCodeLines
                                                      : state.Constants.BuiltInConstants.PlaceFolderLines;
        for (const std::string& line : lines) {
            ReferenceRow row;
            // The parsed number goes straight into ItemData. Lines that do not parse are skipped,
            // so row positions need not match line positions.
            const bool ok = category == kRefScanCodes ? FormatScanCodeRow(line, row.Text, row.ItemData)
                                                      : FormatPlaceFolderRow(line, row.Text, row.ItemData);
            if (!ok) continue;
            row.Value = row.ItemData;
            rows_.push_back(std::move(row));
        }
        return;
    }
    default:
        return;
    }
}

void ReferenceList::FillHelpCategory(int32_t category, TavrelState& state) {
    const std::string path =
        HelpFilePath(category == kRefNewCommands ? kHelpNewCommandsFile : kHelpOldCommandsFile);
    HelpTables& tables = state.HelpFiles;
    // When the help file cannot be read, the list stays empty.
    if (!ReadHelpFile(path, tables.Help)) return;
    ReadHelpOverrideFile(path, tables.Override);

    const int32_t count = tables.Help.Count();
    std::vector<std::string> keys(static_cast<size_t>(count));
    // Entry 0 gets a key of blanks and is never shown; all other keys are tags with the blanks
    // trimmed.
    keys[0] = std::string(31, ' ');
    for (int32_t i = 1; i < count; ++i) keys[i] = TrimBlanks(tables.Help.Entries[i].Tag);
    const std::vector<int32_t> order = SortIndexString(keys, count, true);

    // The texts with the user's overrides go back into the table: the list export reads them there.
    for (int32_t i = 1; i < count; ++i) {
        HelpEntry& entry = tables.Help.Entries[i];
        // An override is looked up under the trimmed tag; the trimmed help text is what is used
        // when there is none.
        entry.Text = GetHelpOverrideText(tables.Override, keys[i], TrimHelpText(entry.Text));
    }
    // This keeps the table in file order with the final texts, for ListExportText; the rows below
    // follow the sorted order.
    helpEntries_ = tables.Help.Entries;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = order[k];
        if (i <= 0 || i >= count) continue; // entry 0 is never a row, wherever it sorted
        const HelpEntry& entry = helpEntries_[i];
        ReferenceRow row;
        // The row shows the trimmed key, while Name keeps the tag as written in the file.
        row.Text = FormatHelpRow(keys[i], entry.Text);
        row.ItemData = row.Value = i;
        row.Name = entry.Tag;
        row.Description = TrimHelpText(entry.Text);
        rows_.push_back(std::move(row));
    }
}

void ReferenceList::FillOcbCategory(TavrelState& state) {
    const std::string path = HelpFilePath(kHelpOcbFile);
    HelpTables& tables = state.HelpFiles;
    if (!ReadHelpFile(path, tables.Help)) return;
    ReadHelpOverrideFile(path, tables.Override);
    const auto& plugins = state.Constants.PluginConstantsTable;
    // Plugin tags are added before sorting, so they take their place in the sorted list; each text
    // is then merged with the plugin texts after any override is applied.
    AddPluginOcbTags(tables.Help, plugins);
    SortHelpTable(tables.Help);
    // Rows start at entry 1, and ItemData is the position in the sorted table.
    for (int32_t i = 1; i < tables.Help.Count(); ++i) {
        HelpEntry& entry = tables.Help.Entries[i];
        const std::string tag = TrimBlanks(entry.Tag);
        const std::string standard = GetHelpOverrideText(tables.Override, tag, TrimHelpText(entry.Text));
        entry.Text = MergePluginOcbTexts(plugins, tag, standard);
        ReferenceRow row;
        row.Text = FormatOcbRow(tag, entry.Text);
        row.ItemData = row.Value = i;
        row.Description = TrimHelpText(entry.Text);
        rows_.push_back(std::move(row));
    }
    helpEntries_ = tables.Help.Entries;
}

const ReferenceRow* ReferenceList::Row(int32_t index) const {
    // Out-of-range indexes, including -1 for no selection, give null, and every accessor below
    // treats that as nothing to return.
    if (index < 0 || index >= RowCount()) return nullptr;
    return &rows_[static_cast<size_t>(index)];
}

std::string ReferenceList::Description(int32_t index) const {
    const ReferenceRow* row = Row(index);
    // The category decides too, so a row with a description in a category without an info box
    // still returns "".
    if (row == nullptr || !ReferenceControlsFor(category_).InfoShown) return {};
    return row->Description;
}

bool ReferenceList::ValueText(int32_t index, std::string& text) const {
    const ReferenceRow* row = Row(index);
    if (row == nullptr || !ReferenceControlsFor(category_).CopyValue) return false;
    // For example, a Value of 42 copies as "42"; place folders instead copy "#" with the value in
    // 4 hex digits.
    text = category_ == kRefPlaceFolders ? "#" + HexPadded(row->Value, 4) : std::to_string(row->Value);
    return true;
}

std::string ReferenceList::NameText(int32_t index) const {
    const ReferenceRow* row = Row(index);
    return row == nullptr ? std::string() : row->Name;
}

std::string ReferenceList::SearchText(int32_t index, bool inDescriptions) const {
    const ReferenceRow* row = Row(index);
    if (row == nullptr) return {};
    // Without the flag, or in a category that has no searchable description, only the row text is
    // searched.
    if (!inDescriptions || !SearchesDescription(category_)) return row->Text;
    return row->Text + std::string(kCrLf) + row->Description;
}

int32_t ReferenceList::Search(std::string_view searchText, int32_t selected, SearchDirection direction,
                              bool inDescriptions) const {
    // Every word must match somewhere in the row for it to count; an empty or all-blank search
    // finds nothing.
    const std::vector<std::string> words = SplitAtBlanks(TrimBlanks(searchText));
    if (words.empty()) return -1;
    const auto matches = [&](int32_t index) {
        const ReferenceRow& row = rows_[static_cast<size_t>(index)];
        const bool withDescription = inDescriptions && SearchesDescription(category_);
        for (const std::string& word : words) {
            if (platform::FindNoCase(row.Text, word) != std::string::npos) continue;
            if (!withDescription) return false;
            // The row, CR LF and the description: a word found in neither part is found in the
            // joined text only when it spans the line break.
            if (platform::FindNoCase(row.Description, word) != std::string::npos) continue;
            if (word.find_first_of("\r\n") == std::string::npos ||
                platform::FindNoCase(SearchText(index, true), word) == std::string::npos) {
                return false;
            }
        }
        return true;
    };
    // A selection out of range turns any direction into FromTop, so Backward with no selection
    // scans forward from row 0.
    if (selected < 0 || selected >= RowCount()) direction = SearchDirection::FromTop;
    if (direction == SearchDirection::Backward) {
        // The scan starts one row above the selection and does not wrap: -1 once row 0 has been
        // passed.
        for (int32_t i = selected - 1; i >= 0; --i) {
            if (matches(i)) return i;
        }
        return -1;
    }
    // Forward starts just after the selection and, like Backward, does not wrap around.
    const int32_t first = direction == SearchDirection::FromTop ? 0 : selected + 1;
    for (int32_t i = first; i < RowCount(); ++i) {
        if (matches(i)) return i;
    }
    return -1;
}

const SoundRecord* ReferenceList::Sound(int32_t index) const {
    const ReferenceRow* row = Row(index);
    // Rows outside the sounds category keep Sound at -1 and give null.
    if (row == nullptr || row->Sound < 0 || row->Sound >= static_cast<int32_t>(sounds_.size()))
        return nullptr;
    return &sounds_[static_cast<size_t>(row->Sound)];
}

std::string ReferenceList::ExpandInfoFileName(int32_t index) const {
    const ReferenceRow* row = Row(index);
    if (row == nullptr) return {};
    // For constants, the third blank-separated word of the cleaned row is the key. Other
    // categories use the first word, or the second when the first is "_new" in any case. An empty
    // key gives "info_.txt".
    const std::vector<std::string> words = SplitAtBlanks(CleanScriptLine(row->Text, false));
    std::string key;
    if (category_ == kRefConstants) {
        if (words.size() >= 3) key = words[2];
    } else if (!words.empty()) {
        key = words[0];
        if (platform::EqualsNoCase(key, "_new")) key = words.size() >= 2 ? words[1] : std::string();
    }
    return "info_" + BlankFileNameChars(key) + ".txt";
}

std::string ReferenceList::ListExportText() const {
    std::string text;
    if (category_ == kRefNewCommands || category_ == kRefOldCommands) {
        // Entry 0 is skipped. Each entry is written as its tag, a line of '*' as long as the tag
        // ("Foo" gets "***"), its text and a line of 90 dashes.
        for (size_t i = 1; i < helpEntries_.size(); ++i) {
            const HelpEntry& entry = helpEntries_[i];
            text += std::string(kCrLf) + entry.Tag + std::string(kCrLf) + std::string(entry.Tag.size(), '*') +
                    std::string(kCrLf) + entry.Text + std::string(kCrLf) + std::string(90, '-') +
                    std::string(kCrLf);
        }
        return text;
    }
    // Every other category exports each row's text on its own line, in list order.
    for (const ReferenceRow& row : rows_) text += row.Text + std::string(kCrLf);
    return text;
}

} // namespace tavrel
