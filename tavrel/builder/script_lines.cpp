/*
 * Turns script text into commands and numbers. Text is split into physical lines at CR, LF or
 * CRLF. Lines continued with '>' are joined into logical lines, and a command is split at '=' with
 * its arguments split at commas. A numeric argument is evaluated as a sum of hexadecimal, decimal
 * and named pieces. Names are looked up through a static open-addressing index over the mnemonic
 * constant table, built on first use, then in the objects enums and defines. The index is shared
 * by every lookup; InvalidateSymbolIndex clears it so the next lookup rebuilds it. Parse errors
 * become build messages at BuildState()'s current line unless `quiet` is set.
 */
#include "tavrel/builder/script_lines.h"

#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/binary_strings.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrel {

namespace {

// Case-folded name -> first position in MnemonicConstantTable. Rebuilt whenever the table it
// was made for is not the current one, so a hit always equals the first match of a scan. The
// index is one flat array probed in place (a build looks up constants some 100,000 times among
// some 20,000 names): a look-up hashes the folded name as it reads it and compares the one name
// whose hash matches.
struct SymbolIndex {
    // Marks an unused slot; Probe stops at the first one.
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        uint64_t hash = 0;
        uint32_t position = kEmpty;
    };
    // The address and size of the table the slots were built for; FindConstant compares both with
    // the current table.
    const std::vector<MnemonicConstant>* table = nullptr;
    size_t size = 0;
    std::vector<Slot> slots; // a power of two, at most half full
};

SymbolIndex& Index() {
    static SymbolIndex index;
    return index;
}

// Each character goes through the fold table before hashing, so "Abc" and "ABC" hash alike, in
// line with the EqualsNoCase comparison in Probe.
uint64_t FoldedHash(std::string_view name) {
    const unsigned char* fold = platform::FoldCaseTable();
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : name) {
        hash ^= fold[static_cast<unsigned char>(c)];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The position of the first entry named `name` (any case), or kEmpty.
uint32_t Probe(const SymbolIndex& index, const std::vector<MnemonicConstant>& table, std::string_view name,
               uint64_t hash, size_t& slot) {
    // Linear probing wraps around through the mask, which works because the slot count is a power
    // of two. At most half the slots are used, so an empty slot always ends the loop.
    const size_t mask = index.slots.size() - 1;
    for (slot = static_cast<size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const SymbolIndex::Slot& s = index.slots[slot];
        if (s.position == SymbolIndex::kEmpty) return SymbolIndex::kEmpty;
        // The stored hash is compared first, so the string comparison runs only for the one
        // candidate whose hash matches.
        if (s.hash == hash && platform::EqualsNoCase(table[s.position].Name, name)) return s.position;
    }
}

void BuildIndex(SymbolIndex& index, const std::vector<MnemonicConstant>& table) {
    index.table = &table;
    index.size = table.size();
    // At least 16 slots and at least twice the entry count: 20,000 names need 40,000, which rounds
    // up to 65,536 slots.
    size_t capacity = 16;
    while (capacity < 2 * table.size()) capacity *= 2;
    index.slots.assign(capacity, SymbolIndex::Slot{});
    for (size_t i = 0; i < table.size(); ++i) {
        const uint64_t hash = FoldedHash(table[i].Name);
        size_t slot = 0;
        // A name already present in any case finds the earlier entry and is skipped, so the first
        // position wins. Otherwise Probe has left `slot` at the empty slot where the entry goes.
        if (Probe(index, table, table[i].Name, hash, slot) == SymbolIndex::kEmpty)
            index.slots[slot] = {hash, static_cast<uint32_t>(i)};
    }
}

const MnemonicConstant* FindConstant(std::string_view name) {
    const std::vector<MnemonicConstant>& table = State().Constants.MnemonicConstantTable;
    SymbolIndex& index = Index();
    // A different table, a changed size or a cleared index causes a rebuild before the lookup.
    if (index.table != &table || index.size != table.size() || index.slots.empty()) BuildIndex(index, table);
    size_t slot = 0;
    const uint32_t position = Probe(index, table, name, FoldedHash(name), slot);
    return position == SymbolIndex::kEmpty ? nullptr : &table[position];
}

// Digits with an optional fraction ("." or ","), rounded half to even.
bool ReadDecimal(std::string_view text, double& value) {
    // An empty text is not a number; neither is "." alone, which has no digits.
    if (text.empty()) return false;
    bool point = false;
    bool digits = false;
    uint64_t whole = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // `whole` is used only for texts of up to 15 characters without a point. Longer texts
            // are converted by strtod, so a wrap of `whole` on long digit strings never reaches
            // the result.
            whole = whole * 10 + static_cast<uint64_t>(c - '0');
            digits = true;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    // A whole number of up to 15 digits is exact as a double: no conversion needed.
    if (!point && text.size() <= 15) {
        value = static_cast<double>(whole);
        return true;
    }
    std::string normal(text);
    // strtod reads a point, so a comma is turned into one. "2,5" gives 2.5, which rounds to 2;
    // "3.5" rounds to 4.
    std::ranges::replace(normal, ',', '.');
    value = std::nearbyint(std::strtod(normal.c_str(), nullptr)); // default rounding: half to even
    return true;
}

// Calls `each` with every piece of `text` between separators (an empty text is one empty piece).
template <typename Each> void ForEachPiece(std::string_view text, char separator, Each&& each) {
    // Example: "a,,b" gives "a", "" and "b"; a trailing separator adds a final empty piece.
    for (size_t start = 0;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            each(text.substr(start));
            return;
        }
        each(text.substr(start, at - start));
        start = at + 1;
    }
}

constexpr double kLargestPiece = 1e12;

bool FitsWidth(int64_t total, int width) {
    // Widths of 4 or more are bounded by the int32 check in ParseNumericArgument. A width of 1
    // allows -256 to 255, and a width of 2 allows -65536 to 65535.
    if (width >= 4) return true;
    const int64_t limit = int64_t{1} << (8 * width);
    return total >= -limit && total < limit;
}

} // namespace

namespace {

// Each line ends at the first CR or LF after it; a CR is looked for only up to the next LF. That
// LF is kept while lines end before it, so a file of CR-ended lines is read once, not once a line.
template <typename Line> void AppendPhysicalLines(std::string_view text, std::vector<Line>& lines) {
    // When there is no further LF, `text.size()` is returned, so `end` stays within the text.
    const auto nextLf = [&](size_t from) { return std::min(text.find('\n', from), text.size()); };
    size_t lf = nextLf(0);
    for (size_t start = 0; start < text.size();) {
        // The cached LF is searched for again only once `start` has passed it.
        if (lf < start) lf = nextLf(start);
        size_t end = lf;
        // Only the part before the LF is searched, so a CR further on is not found for this line.
        const size_t cr = text.substr(0, end).find('\r', start);
        if (cr != std::string_view::npos) end = cr;
        lines.emplace_back(text.substr(start, end - start));
        // A CRLF pair is skipped as one line end. "a\r\nb" gives "a" and "b", and "a\n\nb" gives
        // "a", "" and "b". A final line end adds no empty line, because the loop stops at the end
        // of the text.
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
}

template <typename Line>
bool ReadLogical(const std::vector<Line>& lines, int32_t& linesRead, std::string& raw, int32_t& firstLine) {
    // False once every line has been read, or when the position is negative.
    if (linesRead < 0 || static_cast<size_t>(linesRead) >= lines.size()) return false;
    raw.clear();
    // Line numbers start at 1, so the logical line's first physical line is the index plus 1.
    firstLine = linesRead + 1;
    bool first = true;
    while (static_cast<size_t>(linesRead) < lines.size()) {
        const std::string_view line = lines[static_cast<size_t>(linesRead++)];
        const size_t more = line.find('>');
        const size_t comment = line.find(';');
        // A '>' continues the line only when it comes before any ';' comment. "A=1,> ;x"
        // continues; "A=1 ;a>b" does not.
        const bool continues = more != std::string::npos && (comment == std::string::npos || comment > more);
        if (!continues) {
            // The first physical line is kept untrimmed; the following ones are trimmed before
            // they are joined.
            raw += first ? line : TrimmedBlanks(line);
            return true;
        }
        // Text after the '>' is dropped, and the part before it is trimmed before it is joined.
        raw += TrimmedBlanks(line.substr(0, more));
        first = false;
    }
    // The text ended during a continuation: what was gathered is returned as the line.
    return true;
}

} // namespace

std::vector<std::string> SplitPhysicalLines(std::string_view text) {
    std::vector<std::string> lines;
    AppendPhysicalLines(text, lines);
    return lines;
}

// Text is moved in before splitting because Lines holds views into Text; any change to Text needs
// Lines rebuilt.
std::string ScriptFileText::Read(std::string_view path) {
    Clear();
    FileRead read = ReadFileOrProblem(path);
    if (read.Failed()) return read.Refusal(path);
    Text = std::move(read.Bytes);
    AppendPhysicalLines<std::string_view>(Text, Lines);
    return {};
}

void ScriptFileText::Clear() {
    Text.clear();
    Lines.clear();
}

bool ReadLogicalLine(const std::vector<std::string>& lines, int32_t& linesRead, std::string& raw,
                     int32_t& firstLine) {
    return ReadLogical(lines, linesRead, raw, firstLine);
}

bool ReadLogicalLine(const std::vector<std::string_view>& lines, int32_t& linesRead, std::string& raw,
                     int32_t& firstLine) {
    return ReadLogical(lines, linesRead, raw, firstLine);
}

std::vector<std::string> SplitCommandLine(std::string& line, std::string& command) {
    std::vector<std::string> args;
    SplitCommandLine(line, command, args);
    return args;
}

void SplitCommandLine(std::string& line, std::string& command, std::vector<std::string>& args) {
    // The caller's line is changed in place: every CR and LF is removed, not only those at the
    // end.
    if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
        std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    size_t count = 0;
    const size_t equals = line.find('=');
    // A line without '=' gives an empty command and, through the final resize, no arguments.
    if (equals == std::string::npos) {
        command.clear();
    } else {
        // The command keeps its '=': "Level= 1, 2" gives "Level=" with the arguments "1" and "2".
        command.assign(TrimmedBlanks(std::string_view(line).substr(0, equals + 1)));
        const std::string_view rest = TrimmedBlanks(std::string_view(line).substr(equals + 1));
        // Nothing after '=' means no arguments, while "A=," gives two empty ones.
        if (!rest.empty()) {
            ForEachPiece(rest, ',', [&](std::string_view piece) {
                piece = TrimmedBlanks(piece);
                // Existing strings are assigned to rather than replaced, and the resize below
                // drops any left over from an earlier call.
                if (count < args.size())
                    args[count].assign(piece);
                else
                    args.emplace_back(piece);
                ++count;
            });
        }
    }
    args.resize(count);
}

// False means either DISABLED or an error, so the caller must check `error`. It is set only on
// failure and never cleared here.
bool ParseEnabledDisabled(const std::vector<std::string>& args, bool& error) {
    const BuildContext& context = BuildState();
    if (args.size() != 1) {
        AddBuildMessage(context.CurrentLineNumber, true, GetUiText(265), "");
        error = true;
        return false;
    }
    if (platform::EqualsNoCase(args[0], "ENABLED")) return true;
    if (platform::EqualsNoCase(args[0], "DISABLED")) return false;
    AddBuildMessage(context.CurrentLineNumber, true, GetUiText(266), "");
    error = true;
    return false;
}

int32_t ParseArgumentAt(const std::vector<std::string>& args, size_t index, int width, bool& error,
                        bool quiet) {
    // In quiet mode a missing or blank argument returns 0 with `error` false.
    error = false;
    const BuildContext& context = BuildState();
    if (index >= args.size()) {
        if (!quiet) {
            AddBuildMessage(context.CurrentLineNumber, true, GetUiText(267), "");
            error = true;
        }
        return 0;
    }
    // An empty argument also matches, since all_of is true on an empty string. The message reports
    // the 1-based position.
    if (std::ranges::all_of(args[index], [](char c) { return c == ' ' || c == '\0'; })) {
        if (!quiet) {
            AddBuildMessage(context.CurrentLineNumber, true, GetUiText(664, std::to_string(index + 1)), "");
            error = true;
        }
        return 0;
    }
    return ParseNumericArgument(args[index], width, error, quiet);
}

int32_t ParseNumericArgument(std::string_view text, int width, bool& error, bool quiet) {
    const BuildContext& context = BuildState();
    const auto fail = [&](int number, const std::string& detail) {
        if (quiet) return 0;
        AddBuildMessage(context.CurrentLineNumber, true, GetUiText(number, detail), context.CurrentLineText);
        error = true;
        return 0;
    };
    int64_t total = 0;
    int64_t previous = 0;
    bool failed = false;
    // A piece: a hexadecimal, a decimal or a name; the first of a "+" term adds, the others subtract.
    const auto addPiece = [&](std::string_view piece, bool firstPiece) {
        // Starts from the piece before, which is what an empty piece keeps.
        int64_t value = previous;
        if (piece.empty()) {
            // An empty piece repeats the value before it, so "-5" is 0 - 5.
        } else if (piece.front() == '$' || piece.front() == '#') {
            const std::string_view digits = piece.substr(1);
            // Up to 8 hex digits: "$FFFFFFFF" becomes -1 through the int32 cast.
            if (!IsStrictHexText(digits) || digits.size() > 8) {
                fail(268, std::string(piece));
                return false;
            }
            uint32_t bits = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
            value = static_cast<int32_t>(bits);
        } else if (double decimal = 0; ReadDecimal(piece, decimal)) {
            // Pieces are summed in 64 bits and only the total must fit the field ("-2147483648"
            // is 0 - 2147483648); the bound keeps the sum itself from overflowing.
            if (decimal > kLargestPiece) {
                fail(270, std::string(piece));
                return false;
            }
            value = static_cast<int64_t>(decimal);
        } else if (int32_t resolved = 0; ResolveSymbol(piece, resolved)) {
            value = resolved;
        } else if (!quiet) {
            fail(269, std::string(piece));
            return false;
        }
        // Example: "10-3-2+4" is evaluated as 10 - 3 - 2 = 5 for the first term, then +4 for the
        // second, giving 9.
        total += firstPiece ? value : -value;
        previous = value;
        return true;
    };
    // The text is split at '+' first, so each '-' subtracts within its own term.
    ForEachPiece(text, '+', [&](std::string_view term) {
        bool firstPiece = true;
        ForEachPiece(term, '-', [&](std::string_view rawPiece) {
            // Once a piece fails, the rest are skipped and 0 is returned.
            if (failed) return;
            failed = !addPiece(TrimmedBlanks(rawPiece), firstPiece);
            firstPiece = false;
        });
    });
    if (failed) return 0;
    // The total must fit both the field width and int32. The message names the last piece's value,
    // not the total.
    if (!FitsWidth(total, width) || total < INT32_MIN || total > INT32_MAX)
        return fail(270, std::to_string(previous));
    return static_cast<int32_t>(total);
}

// Names are tried in this order: mnemonic constants, positions in the first objects enum, defines,
// then the static_types enums. A constant with a plugin id records it in the build context.
bool ResolveSymbol(std::string_view rawName, int32_t& value) {
    const std::string_view name = TrimmedBlanks(rawName);
    BuildContext& context = BuildState();
    if (const MnemonicConstant* constant = FindConstant(name)) {
        value = constant->Value;
        if (constant->PluginId > 0) context.LastConstantPluginId = constant->PluginId;
        return true;
    }
    const ObjectsEnumTable& enums = State().ObjectsEnums;
    // With no enums at all, defines and static_types are not tried either.
    if (enums.empty()) return false;
    const std::vector<std::string>& slots = enums.front().Members;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (platform::EqualsNoCase(slots[i], name)) {
            value = static_cast<int32_t>(i);
            return true;
        }
    }
    if (LookupDefine(name, value)) return true;
    bool found = false;
    // Only the inner loop stops at a match, so a later enum named static_types that holds the name
    // supplies the value.
    for (const ObjectsEnum& enumeration : enums) {
        if (!platform::EqualsNoCase(enumeration.Name, "static_types")) continue;
        for (size_t i = 0; i < enumeration.Members.size(); ++i) {
            if (platform::EqualsNoCase(enumeration.Members[i], name)) {
                value = static_cast<int32_t>(i);
                found = true;
                break;
            }
        }
    }
    return found;
}

void InvalidateSymbolIndex() {
    // An empty index makes the next FindConstant rebuild it.
    Index() = SymbolIndex{};
}

std::vector<uint8_t> ValueToBytes(int32_t value, std::string_view widthMnemonic) {
    // Any mnemonic other than DB or DW gives 4 bytes. Bytes are written low first: 0x1234 as DW
    // gives 34 12, and -1 as DB gives FF.
    size_t count = 4;
    if (platform::EqualsNoCase(widthMnemonic, "DB"))
        count = 1;
    else if (platform::EqualsNoCase(widthMnemonic, "DW"))
        count = 2;
    const uint32_t bits = static_cast<uint32_t>(value);
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    return bytes;
}

void EmitValue(std::vector<uint8_t>& block, int32_t value, std::string_view widthMnemonic) {
    // The bytes go after whatever the block already holds.
    const std::vector<uint8_t> bytes = ValueToBytes(value, widthMnemonic);
    block.insert(block.end(), bytes.begin(), bytes.end());
}

} // namespace tavrel
