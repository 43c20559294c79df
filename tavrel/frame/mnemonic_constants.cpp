#include "tavrel/frame/mnemonic_constants.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/frame_message.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace tavrel {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

size_t SkipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
}

// The value of a constant: the longest leading number of the text (hexadecimal when it begins
// with "$", every "$" then ignored), 0 when there is none, rounded half to even. False when the
// number does not fit 32 bits.
bool ReadConstantValue(std::string_view text, int32_t& value) {
    value = 0;
    size_t i = SkipBlanks(text, 0);
    if (i < text.size() && text[i] == '$') {
        std::string digits;
        for (char c : text.substr(i)) {
            if (c != '$') digits += c;
        }
        size_t k = SkipBlanks(digits, 0);
        while (k < digits.size() && digits[k] == '0') ++k;
        uint64_t pattern = 0;
        size_t count = 0;
        for (; k < digits.size() && IsHexDigit(digits[k]); ++k, ++count) {
            if (count == 8) return false;
            const char c = digits[k];
            pattern = pattern * 16 + (IsDigit(c) ? uint64_t(c - '0') : uint64_t((c | 0x20) - 'a' + 10));
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(pattern));
        return true;
    }

    // Decimal: sign, digits, fraction and exponent as far as they go.
    const size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        size_t fraction = 0;
        while (j < text.size() && IsDigit(text[j])) ++j, ++fraction;
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0) return true; // no number: 0
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t expStart = j;
        while (j < text.size() && IsDigit(text[j])) ++j;
        if (j > expStart) i = j;
    }
    std::string_view number = text.substr(begin, i - begin);
    if (number.front() == '+') number.remove_prefix(1); // from_chars takes no '+'
    double parsed = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), parsed).ec != std::errc()) return false;
    const double rounded = std::nearbyint(parsed);
    if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return false;
    value = static_cast<int32_t>(rounded);
    return true;
}

std::string SourceNameForMessages(int32_t pluginId) {
    if (pluginId >= 1) {
        for (const PluginConstants& record : State().Constants.PluginConstantsTable) {
            if (record.PluginId == pluginId) return record.Name + ".script";
        }
    }
    return "InternalVelquinConstants";
}

// A constant line split into its parts: description after the first ";", then name and value
// text around the first ":". False when the line has no ":".
struct ConstantLineParts {
    std::string body; // the line before its description, trimmed
    std::string description;
    std::string name;
    std::string valueText;
};

bool SplitConstantLine(std::string_view line, ConstantLineParts& parts) {
    const size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) {
        parts.body = TrimBlanks(line);
        parts.description.clear();
    } else {
        parts.description = GreaterThanToLineBreaks(TrimBlanks(line.substr(semicolon + 1)));
        parts.body = TrimBlanks(line.substr(0, semicolon));
    }
    const size_t colon = parts.body.find(':');
    if (colon == std::string::npos) return false;
    parts.name = parts.body.substr(0, colon);
    parts.valueText = parts.body.substr(colon + 1);
    return true;
}

bool IsBlankLine(std::string_view text) {
    std::string blanks(text);
    for (char& c : blanks) {
        if (c == '\t') c = ' ';
    }
    return TrimBlanks(blanks).empty();
}

// Reports progress only when the shown percentage changes.
class ProgressSteps {
  public:
    explicit ProgressSteps(const ProgressFn& progress) : progress_(progress) {}
    void Report(double fraction) {
        if (!progress_) return;
        const int percent = static_cast<int>(fraction * 100.0);
        if (percent == last_) return;
        last_ = percent;
        progress_(fraction);
    }

  private:
    const ProgressFn& progress_;
    int last_ = -1;
};

// Whole-number ranks of names that order as the names do without regard to case (equal names,
// equal ranks), so that the exchange sort compares numbers instead of texts. A name that a clash
// brings in later gets a rank between its neighbours.
class NameRanks {
  public:
    explicit NameRanks(const std::vector<MnemonicConstant>& table) {
        for (const MnemonicConstant& c : table) ranks_.emplace(c.Name, 0);
        Respace();
    }

    int64_t RankOf(const std::string& name) {
        auto it = ranks_.lower_bound(name);
        if (it != ranks_.end() && platform::CompareText(it->first, name) == 0) return it->second;
        const int64_t before =
            (it == ranks_.begin()) ? ranks_.begin()->second - 2 * kSpacing : std::prev(it)->second;
        const int64_t after = (it == ranks_.end()) ? std::prev(it)->second + 2 * kSpacing : it->second;
        if (after - before < 2) {
            ranks_.emplace(name, 0);
            Respace();
            respaced_ = true;
            return ranks_.find(name)->second;
        }
        const int64_t rank = before + (after - before) / 2;
        ranks_.emplace(name, rank);
        return rank;
    }

    // True once since ranks were given anew: every rank taken before is then out of date.
    bool TakeRespaced() { return std::exchange(respaced_, false); }

  private:
    struct Less {
        using is_transparent = void;
        bool operator()(const std::string& a, const std::string& b) const { return platform::LessText(a, b); }
    };
    static constexpr int64_t kSpacing = int64_t{1} << 32;

    void Respace() {
        int64_t rank = 0;
        for (auto& entry : ranks_) entry.second = (rank += kSpacing);
    }

    std::map<std::string, int64_t, Less> ranks_;
    bool respaced_ = false;
};

} // namespace

bool ParseMnemonicConstants(const std::vector<std::string>& lines, int32_t pluginId,
                            const ProgressFn& progress) {
    const std::string sourceName = SourceNameForMessages(pluginId);
    auto& table = State().Constants.MnemonicConstantTable;
    ProgressSteps steps(progress);
    for (size_t i = 0; i < lines.size(); ++i) {
        steps.Report(static_cast<double>(i + 1) / static_cast<double>(lines.size()));
        const std::string& line = lines[i];
        ConstantLineParts parts;
        if (!SplitConstantLine(line, parts)) {
            if (!IsBlankLine(parts.body)) {
                ShowFrameMessage(
                    "Syntax error in '" + sourceName + "' file, in line: \r\n\r\n" + line +
                        "\r\n\r\nPerhaps have you forgotten to remove return from description?\r\n"
                        "Missing colons (:) character. You must use a single ':' separator between "
                        "constant name and numeric value",
                    platform::MsgIcon::Error);
            }
            continue;
        }
        if (parts.name.find("\r\n") != std::string::npos || parts.name.size() > kMaxConstantNameLength ||
            parts.name.find(' ') != std::string::npos) {
            ShowFrameMessage(GetUiText(604, parts.name), platform::MsgIcon::Error);
        }
        int32_t value = 0;
        if (!ReadConstantValue(parts.valueText, value)) {
            // A wrong value would silently change every script that uses the name: leave the
            // constant out, so a build names it as unknown.
            ShowFrameMessage(GetUiText(700, parts.name, sourceName, TrimBlanks(parts.valueText)),
                             platform::MsgIcon::Error);
            continue;
        }
        table.push_back({parts.name, value, parts.description, pluginId});
    }
    return true;
}

std::string GetPluginName(int32_t pluginId) {
    if (pluginId == 0) return std::string(kEngineOwnerName);
    for (const PluginConstants& record : State().Constants.PluginConstantsTable) {
        if (record.PluginId == pluginId) return record.Name;
    }
    return "Plugin with ID=" + std::to_string(pluginId) + " (Not yet found a Plugin= script command for it)";
}

void SortMnemonicConstantTable(std::vector<MnemonicConstant>& table, const ClashResolver& resolveClash,
                               const ProgressFn& progress) {
    const size_t n = table.size();
    if (n < 2) return;
    // The sort compares every pair, so its loop works on plain numbers: the rank of each name,
    // the values and the order of the entries; the entries themselves move once, at the end.
    NameRanks names(table);
    std::vector<int64_t> rankList(n);
    std::vector<int32_t> valueList(n);
    std::vector<size_t> orderList(n);
    int64_t* const rank = rankList.data();
    int32_t* const value = valueList.data();
    size_t* const order = orderList.data();
    const auto reload = [&](size_t position) {
        rank[position] = names.RankOf(table[order[position]].Name);
        value[position] = table[order[position]].Value;
    };
    for (size_t i = 0; i < n; ++i) {
        order[i] = i;
        reload(i);
    }
    ProgressSteps steps(progress);
    for (size_t w = 0; w + 1 < n; ++w) {
        steps.Report(static_cast<double>(w + 1) / static_cast<double>(n - 1));
        for (size_t y = w + 1; y < n; ++y) {
            if (rank[y] > rank[w]) continue; // neither a clash nor an exchange
            if (rank[y] == rank[w] && value[y] != value[w]) {
                resolveClash(table[order[w]], table[order[y]]);
                reload(w);
                reload(y);
                if (names.TakeRespaced()) {
                    for (size_t i = 0; i < n; ++i) reload(i);
                }
            }
            if (rank[w] > rank[y]) {
                std::swap(rank[w], rank[y]);
                std::swap(value[w], value[y]);
                std::swap(order[w], order[y]);
            }
        }
    }
    std::vector<MnemonicConstant> sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; ++i) sorted.push_back(std::move(table[order[i]]));
    table = std::move(sorted);
}

namespace {

// `text` with the name fields of its constant lines that read `oldName` renamed; `replaced` counts them.
std::string RenamedConstantLines(const std::string& text, std::string_view oldName, std::string_view newName,
                                 int& replaced) {
    // Walk the lines as the loader does; only name fields of constant lines change.
    std::string out;
    out.reserve(text.size() + 16);
    bool inSection = false;
    bool inConstants = false;
    replaced = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!TrimBlanks(line).empty() && line.front() != ';') {
            if (!inSection) {
                if (IsConstantsSectionTag(line)) {
                    inSection = true;
                    inConstants = platform::EqualsNoCase(line, "<START_CONSTANTS>");
                }
            } else if (platform::EqualsNoCase(line, "<END>")) {
                inSection = inConstants = false;
            } else if (inConstants) {
                ConstantLineParts parts;
                if (SplitConstantLine(line, parts) && parts.name == oldName) {
                    const size_t at = SkipBlanks(line, 0); // the name starts the trimmed line
                    line.replace(at, oldName.size(), newName);
                    ++replaced;
                }
            }
        }
        out += line;
        if (end >= text.size()) break;
        out += text[end]; // the line break as it was (CR LF comes through as CR, then LF)
        start = end + 1;
    }
    return out;
}

} // namespace

bool RenameConstantInScriptFile(std::string_view pluginName, std::string_view oldName,
                                std::string_view newName, std::string& error) {
    const std::string path = JoinPath(platform::ProgramFolder(), std::string(pluginName) + ".script");
    if (!FileExists(path)) {
        error = "the file does not exist: " + path;
        return false;
    }
    // The file is read and renamed in once the save holds its lock: a save of another program that
    // lands meanwhile is renamed in, not written over.
    return platform::WriteFileDecided(
               path,
               [&](const platform::LockedFile& file, std::string& out, std::string* why) {
                   if (!file.Exists()) {
                       *why = "the file does not exist: " + path;
                       return false;
                   }
                   std::string text;
                   if (!file.Read(text, why)) return false;
                   int replaced = 0;
                   out = RenamedConstantLines(text, oldName, newName, replaced);
                   if (replaced == 0) {
                       *why = "the constant " + std::string(oldName) + " was not found in " + path;
                       return false;
                   }
                   return true;
               },
               &error) == platform::SaveResult::Written;
}

void ResolveConstantNameClash(MnemonicConstant& atW, MnemonicConstant& atY) {
    const std::string a = GetPluginName(atW.PluginId);
    const std::string b = GetPluginName(atY.PluginId);
    const std::string p = platform::EqualsNoCase(a, "morvesk") ? b : a;
    const std::string name = atW.Name;
    const std::string newName = name + "_2";
    const std::string question =
        "WARNING: two mnemonic constants have same name but different values: \r\n"
        "The mnemonic constant [" +
        name + "] exists for <" + a + "> engine and for <" + b + "> engine\r\nThe name for <" + p +
        "> will be changed as [" + newName +
        "]\r\n\r\nDo you want gettin permanent this replacing?\r\n(If you chose YES, the '" + p +
        ".script' file (in Tavrel folder), will be changed to get permanent the substitution." +
        "If you chose NO, you'll get newly this message, for every launch of Tavrel, at least you don't "
        "uninstall "
        "one of these two engines";
    // Without a user to ask, the file stays as it is: the renaming holds for this run only.
    const platform::MsgResult answer = AskFrameQuestion(question, platform::MsgButtons::YesNo,
                                                        platform::MsgIcon::Question, platform::MsgResult::No);
    MnemonicConstant& renamed = (a == p) ? atW : atY;
    if (answer == platform::MsgResult::Yes) {
        if (platform::EqualsNoCase(p, kEngineOwnerName)) {
            // The engine's constants are built into the program; there is no file to change.
            WriteProgramLog("Constant " + renamed.Name + " of the engine renamed to " + newName +
                            " for this run");
        } else {
            std::string error;
            if (!RenameConstantInScriptFile(p, renamed.Name, newName, error))
                ShowFrameMessage(GetUiText(701, p + ".script", error), platform::MsgIcon::Error);
        }
    }
    renamed.Name = newName;
}

std::vector<std::string> ListPluginScriptFiles() {
    const std::string folder = platform::ProgramFolder();
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(folder, entries);
    std::vector<std::pair<std::string, std::time_t>> files;
    for (const platform::DirEntry& entry : entries) {
        if (!entry.isFolder && !entry.isSymlink && platform::MatchPattern(entry.name, "Plugin*.script"))
            files.emplace_back(JoinPath(folder, entry.name), entry.modified);
    }
    // Oldest first, by the exchange sort of the design (equal times keep its order).
    for (size_t w = 0; w + 1 < files.size(); ++w) {
        for (size_t y = w + 1; y < files.size(); ++y) {
            if (files[w].second > files[y].second) std::swap(files[w], files[y]);
        }
    }
    std::vector<std::string> paths;
    for (auto& file : files) paths.push_back(std::move(file.first));
    return paths;
}

void LoadPluginConstantsFiles(const PluginIdFn& getPluginId, const StepFn& step, const ProgressFn& progress) {
    auto& constants = State().Constants;
    constants.PluginConstantsTable.clear();
    const std::vector<std::string> files = ListPluginScriptFiles();
    if (files.empty()) return;
    if (step) step("Loading .script files of Plugins...");
    for (size_t i = 0; i < files.size(); ++i) {
        PluginConstants record;
        record.Name = GetBareFileName(files[i]);
        const auto position = static_cast<int32_t>(i + 1);
        record.PluginId = getPluginId ? getPluginId(record.Name, position) : position;
        constants.PluginConstantsTable.push_back(std::move(record));
    }
    // Indexing, not references: CaricaCostanti looks the records up itself.
    for (size_t i = 0; i < constants.PluginConstantsTable.size(); ++i) {
        const std::string name = constants.PluginConstantsTable[i].Name;
        if (step) step("Loading Plugin constants: " + name);
        CaricaCostanti(constants.TranslationConstants, kConstantsFromFile, name + ".script", progress);
    }
}

bool BuildConstantTables(std::string& fatalError, const StepFn& step, const ProgressFn& progress) {
    auto& constants = State().Constants;
    if (step) step("Parsing of Mnemonic Constants in progress...");
    constants.MnemonicConstantTable.clear();
    ParseMnemonicConstants(constants.BuiltInConstants.ConstantLines, 0, progress);
    // A copy: the records' lines stay put while the table grows.
    const std::vector<PluginConstants> plugins = constants.PluginConstantsTable;
    for (const PluginConstants& record : plugins)
        ParseMnemonicConstants(record.ConstantLines, record.PluginId, progress);

    if (step) step("Sorting in alphabeitc order Constant Reference List");
    SortMnemonicConstantTable(constants.MnemonicConstantTable, ResolveConstantNameClash, progress);

    const std::vector<std::string>& translated = constants.TranslationConstants.ConstantLines;
    if (translated.empty()) return true;
    if (step) step("Parsing of Translated Mnemonic Constants in progress...");
    std::vector<MnemonicConstant> translations;
    for (const std::string& line : translated) {
        ConstantLineParts parts;
        if (!SplitConstantLine(line, parts)) {
            if (IsBlankLine(parts.body)) continue;
            fatalError = "Syntax error in 'my_Velquin_constants.txt' file, in line: \r\n\r\n" + parts.body +
                         "\r\n\r\nPerhaps you forgot to replace return characters with '>' characters\r\n"
                         "Missing colons (:) character. You must use a single ':' separator between constant "
                         "name and numeric value";
            return false;
        }
        int32_t value = 0;
        if (!ReadConstantValue(parts.valueText, value)) continue; // no engine constant can match it
        translations.push_back({TrimBlanks(parts.name), value, parts.description, 0});
    }

    if (step) step("Translation of Mnemonic Constants in progress");
    // Entries by their trimmed, case-folded name, in table order.
    std::unordered_map<std::string, std::vector<size_t>> byName;
    auto& table = constants.MnemonicConstantTable;
    for (size_t i = 0; i < table.size(); ++i)
        byName[platform::FoldCaseText(TrimBlanks(table[i].Name))].push_back(i);
    for (const MnemonicConstant& t : translations) {
        if (TrimBlanks(t.Description).empty()) continue;
        const auto found = byName.find(platform::FoldCaseText(t.Name));
        if (found == byName.end()) continue;
        for (size_t i : found->second) {
            if (table[i].Value == t.Value) {
                table[i].Description = t.Description;
                break;
            }
        }
    }
    return true;
}

} // namespace tavrel
