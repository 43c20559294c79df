/*
 * Turns one script command of the new-command table into 16-bit words. A header word holds the
 * command code in its high byte and the count of data words in its low byte; each argument
 * follows, encoded by its declared kind. EncodeNewCommand builds a CommandEncoder, which checks
 * the argument count, handles ENABLED/DISABLED switches, packs a trailing byte or nybble array,
 * picks the short trigger form when the values fit, and records keys in the repeat table to refuse
 * duplicates. BuildRepeatTable fills that table, and EncoderState also gathers the imported files.
 * The helpers at the top split numbers and texts into words, low byte first.
 */
#include "tavrel/builder/command_encoding.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/scramblers.h"
#include "tavrel/builder/script_lines.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavrel {

// ---- conversions ----

int16_t LongToWord(int32_t value) {
    // Keeps the low 16 bits and reads them as signed: 0x12345 gives 0x2345, and 0xFFFF gives -1.
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

int16_t BytesToWord(uint8_t first, uint8_t second) {
    // The first byte is the low one: BytesToWord(0x34, 0x12) is 0x1234.
    return static_cast<int16_t>(static_cast<uint16_t>(first | (second << 8)));
}

void SplitLong(int32_t value, int16_t& low, int16_t& high) {
    low = LongToWord(value);
    // The shift is unsigned, so a negative value splits without sign extension. 0x00028001 gives
    // low 0x8001 (negative as int16) and high 2; -1 gives -1 for both.
    high = LongToWord(static_cast<int32_t>(static_cast<uint32_t>(value) >> 16));
}

void AppendWord(int32_t value, WordBuffer& buffer) {
    buffer.Words.push_back(static_cast<uint16_t>(LongToWord(value)));
}

void AppendWords(std::span<const uint16_t> source, int32_t count, WordBuffer& buffer) {
    // A negative count copies the whole span, and a count above its size is capped at the size.
    const size_t n = count < 0 ? source.size() : std::min(source.size(), static_cast<size_t>(count));
    buffer.Words.insert(buffer.Words.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n));
}

void AppendBytesAsWords(std::span<const uint8_t> bytes, WordBuffer& buffer) {
    buffer.Words.reserve(buffer.Words.size() + (bytes.size() + 1) / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        // An odd byte count pads the last word with a zero high byte, so three bytes give two
        // words.
        const uint8_t second = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        buffer.Words.push_back(static_cast<uint16_t>(BytesToWord(bytes[i], second)));
    }
}

void AppendSizeLong(int32_t size, WordBuffer& buffer) {
    int16_t low = 0;
    int16_t high = 0;
    SplitLong(size, low, high);
    // The long form sets bit 15 of the first word, which leaves 15 bits for the high half. 0x12345
    // is written as 0x8001, 0x2345.
    buffer.Words.push_back(static_cast<uint16_t>(high) | 0x8000);
    buffer.Words.push_back(static_cast<uint16_t>(low));
}

void AppendSizeWords(int32_t size, WordBuffer& buffer) {
    // Sizes 0 to 0x7FFF fit one word with bit 15 clear. Negative or larger sizes take the two-word
    // form, whose first word has bit 15 set.
    if (size >= 0 && size < 0x8000)
        AppendWord(size, buffer);
    else
        AppendSizeLong(size, buffer);
}

std::vector<uint16_t> TextToWords(std::string_view text, int32_t& wordCount, bool scramble, bool asIs) {
    std::string codes(text);
    // Unless asIs, the text gets a terminating zero, padded to a whole word. "ab" gets two zeros
    // and "abc" one, and both give two words.
    if (!asIs) codes.append(codes.size() % 2 == 0 ? 2 : 1, '\0');
    if (codes.size() % 2 != 0) codes.push_back('\0'); // an odd text taken as is still fills its last word
    std::vector<uint16_t> words;
    words.reserve(codes.size() / 2);
    for (size_t i = 0; i < codes.size(); i += 2) {
        auto first = static_cast<uint8_t>(codes[i]);
        auto second = static_cast<uint8_t>(codes[i + 1]);
        // Scrambling applies to every byte, the padding zeros included, before the pair is joined.
        if (scramble) {
            first = ScrambleStringChar(first);
            second = ScrambleStringChar(second);
        }
        words.push_back(static_cast<uint16_t>(BytesToWord(first, second)));
    }
    wordCount = static_cast<int32_t>(words.size());
    return words;
}

int16_t FileNumberFromName(std::string_view path) {
    // The number is the run of digits just before the last dot. "level12.bin" gives 12, "a.b"
    // gives 0, and a name with no dot gives -1.
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return -1;
    size_t start = dot;
    while (start > 0 && path[start - 1] >= '0' && path[start - 1] <= '9') --start;
    int32_t number = 0;
    // Each step keeps 16 bits, so a long run of digits wraps around instead of overflowing.
    for (size_t i = start; i < dot; ++i) number = (number * 10 + (path[i] - '0')) & 0xFFFF;
    return LongToWord(number);
}

// ---- repeat table ----

namespace {

enum class RepeatKind { None, FirstKey, WholeSection, KeyedByTwo, WholeSectionByTwo };

// Codes mapped to None never enter the repeat table. Codes not listed are keyed by their first
// argument only.
RepeatKind RepeatKindOf(int32_t code) {
    switch (code) {
    case 10:
    case 11:
    case 12:
    case 20:
    case 38:
        return RepeatKind::None;
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 15:
    case 16:
    case 24:
    case 28:
    case 41:
        return RepeatKind::WholeSection;
    case 27:
        return RepeatKind::KeyedByTwo;
    case 31:
        return RepeatKind::WholeSectionByTwo;
    default:
        return RepeatKind::FirstKey;
    }
}

RepeatEntry* FindRepeatEntry(EncoderState& state, std::string_view name) {
    for (RepeatEntry& entry : state.RepeatTable)
        if (platform::EqualsNoCase(entry.Name, name)) return &entry;
    return nullptr;
}

} // namespace

void BuildRepeatTable(EncoderState& state) {
    // The table is rebuilt from scratch, so calling this again forgets every key recorded so far.
    state.RepeatTable.clear();
    for (const NewCommand& command : State().NewCommands.Commands) {
        if (command.Name.empty()) continue; // reserved lines name no command
        const RepeatKind kind = RepeatKindOf(command.Code);
        if (kind == RepeatKind::None) continue;
        RepeatEntry entry;
        entry.Name = command.Name;
        entry.WholeSection = kind == RepeatKind::WholeSection || kind == RepeatKind::WholeSectionByTwo;
        entry.KeyedByTwo = kind == RepeatKind::KeyedByTwo || kind == RepeatKind::WholeSectionByTwo;
        state.RepeatTable.push_back(std::move(entry));
    }
}

bool CheckRepeatedCommand(EncoderState& state, int32_t command, int32_t k1, int32_t k2,
                          std::string& message) {
    // at() throws std::out_of_range when command is not an index of the command table.
    const NewCommand& c = State().NewCommands.Commands.at(static_cast<size_t>(command));
    RepeatEntry* entry = FindRepeatEntry(state, c.Name);
    if (entry == nullptr) return false;
    // A whole-section command, or a call with k1 = -1, has its first key replaced by 0, so only k2
    // can tell two of its uses apart.
    if (k1 == -1 || entry->WholeSection) k1 = 0;
    bool repeated = false;
    for (size_t i = 0; i < entry->FirstKeys.size(); ++i) {
        if (entry->FirstKeys[i] != k1 || entry->SecondKeys[i] != k2) continue;
        // A whole-section message names no key. Otherwise k1 3 and k2 7 of a by-two command give
        // "3, 7, ...", and k1 3 alone gives "3, ...".
        std::string keyText = " ";
        if (!entry->WholeSection) {
            keyText = std::to_string(k1);
            if (entry->KeyedByTwo) keyText += ", " + std::to_string(k2);
            keyText += ", ...";
        }
        message = GetUiText(564, c.Name, keyText);
        repeated = true;
        break;
    }
    // The keys are recorded even when a repeat was found, so the lists grow on every call.
    entry->FirstKeys.push_back(k1);
    entry->SecondKeys.push_back(k2);
    return repeated;
}

int16_t ConvertExportedTriggerId(int16_t id, bool& failed, std::string& message) {
    failed = false;
    const PluginIdEntry* defined = nullptr;
    // The id is looked up among the plug-in ids defined by the script. An id that is not defined
    // comes back unchanged, with failed false.
    for (const PluginIdEntry& entry : BuildState().PluginIdTable)
        if (entry.Id == id) {
            defined = &entry;
            break;
        }
    if (defined == nullptr) return id;
    // The defined plug-in is then matched by name, ignoring case, among the declared plug-ins. The
    // declared id, cut to 16 bits, is returned, and a change of id is logged.
    for (const PluginDeclaration& declaration : State().Plugins.Declarations.Entries) {
        if (!platform::EqualsNoCase(declaration.Name, defined->Name)) continue;
        if (declaration.Id != id)
            AddCompileLogLine("\t\tConverted Id for exported trigger. From id " + std::to_string(id) + " (" +
                              defined->Name + ") to scritp-id " + std::to_string(declaration.Id));
        return LongToWord(declaration.Id);
    }
    // A defined plug-in that has no declaration fails: the original id is returned with the
    // message.
    message = "ERROR: found exported trigger using a plugin that is currently missing in Plugin commands: "
              "not found " +
              defined->Name + " plugin";
    failed = true;
    return id;
}

// ---- one command ----

namespace {

enum class WordForm { DW, DD, String, Slot, Import };

// The packed kinds are stored as bytes or half-bytes rather than one word per value. Any of the
// four array kinds may take a variable number of trailing arguments.
bool IsPackedKind(int32_t kind) {
    return kind == KindArrayByte || kind == KindArrayNybble;
}

bool IsArrayKind(int32_t kind) {
    return kind == KindArrayByte || kind == KindArray || kind == KindArrayNybble || kind == KindArrayLong;
}

// A plain decimal number, with an optional sign.
bool IsPlainNumber(std::string_view text) {
    // One leading sign is allowed; "-", "+" and "" alone are refused.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads digits into a value that stops growing past what any field can hold, so that a long
// text of digits is refused by the range check instead of wrapping around.
int64_t ReadCapped(std::string_view digits, int base) {
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int64_t value = 0;
    for (char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // The 2^40 cap stops the growth, so "99999999999999" reads as 2^40 and fails any range
        // check instead of wrapping around. Characters outside the digit ranges count as 0.
        value = std::min<int64_t>(value * base + digit, int64_t{1} << 40);
    }
    return negative ? -value : value;
}

// True when some argument holds "$" and hex digits whose value needs bits 16 to 23.
bool NeedsLongTriggerValues(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // Every '$' of every argument is examined; a '$' not followed by a hex digit is skipped.
        for (size_t at = arg.find('$'); at != std::string::npos; at = arg.find('$', at + 1)) {
            size_t end = at + 1;
            while (end < arg.size() && std::isxdigit(static_cast<unsigned char>(arg[end])) != 0) ++end;
            if (end == at + 1) continue;
            // Only the last eight digits count: the value is a 32-bit number.
            const size_t first = std::max(at + 1, end > 8 ? end - 8 : size_t{0});
            const auto value =
                static_cast<uint32_t>(ReadCapped(std::string_view(arg).substr(first, end - first), 16));
            if ((value & 0xFF0000) != 0) return true;
        }
    }
    return false;
}

// A name of the import command: a plain path below the level-editor folder.
bool IsRelativeInsidePath(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '\\' || name.front() == '/') return false;
    // Absolute names are refused: a leading slash of either kind, or a colon in second place as
    // after a drive letter. A ".." piece between slashes of either kind, as in "sub/../x", refuses
    // the name too.
    if (name.size() >= 2 && name[1] == ':') return false;
    for (std::string_view part : SplitText(name, '\\'))
        for (std::string_view piece : SplitText(part, '/'))
            if (piece == "..") return false;
    return true;
}

// Encodes one command during a single Run call, holding references to the caller's state,
// arguments, buffer and switch value. Run may change args_, by adding a default or cutting off a
// packed array, and it fills buffer_ from empty.
class CommandEncoder {
  public:
    CommandEncoder(EncoderState& state, int32_t command, std::vector<std::string>& args, WordBuffer& buffer,
                   bool& value)
        : state_(state), index_(command), args_(args), buffer_(buffer), value_(value),
          command_(State().NewCommands.Commands.at(static_cast<size_t>(command))) {}

    bool Run();

  private:
    // Reports an error at the current line with its text, and returns false so that a check can
    // end with return Fail(...).
    bool Fail(const std::string& text) {
        const BuildContext& context = BuildState();
        AddBuildMessage(context.CurrentLineNumber, true, text, context.CurrentLineText);
        return false;
    }
    bool CheckArgumentCount();
    bool PackArray(size_t start, int32_t kind);
    WordForm FormOf(const NewCommand& written, size_t e) const;
    bool EncodeArgument(const NewCommand& written, size_t e, int32_t& value);
    bool AddImportedFile();

    EncoderState& state_;
    int32_t index_;
    std::vector<std::string>& args_;
    WordBuffer& buffer_;
    bool& value_;
    const NewCommand& command_;
    std::vector<uint8_t> packed_;
    std::string importName_;
};

bool CommandEncoder::CheckArgumentCount() {
    const auto n = static_cast<int32_t>(args_.size());
    const int32_t required = command_.ArgCount;
    if (n == required) return true;
    if (required == 0) return Fail(GetUiText(350) + command_.Name);
    // For code 22 declared with seven arguments, the added -1 means every later step sees the full
    // seven.
    if (command_.Code == 22 && required == 7 && n == 6) {
        args_.push_back("-1"); // the last argument of this command may be left out
        return true;
    }
    const int32_t lastKind = command_.ArgKinds.empty() ? 0 : command_.ArgKinds.back();
    // A command whose last kind is an array accepts the required count minus one or more. With
    // three declared, it accepts 2, 3 or 10 arguments.
    if (IsArrayKind(lastKind) && n >= required - 1) return true;
    return Fail(GetUiText(350) + command_.Name);
}

bool CommandEncoder::PackArray(size_t start, int32_t kind) {
    const size_t count = args_.size() - start;
    // At most 255 elements are allowed, since the count is stored in one byte.
    if (count > 255) return Fail(GetUiText(730, command_.Name, std::to_string(count)));
    const bool nybbles = kind == KindArrayNybble;
    std::vector<uint8_t> values;
    for (size_t e = start; e < args_.size(); ++e) {
        const std::string position = std::to_string(e + 1);
        const std::string element = TrimBlanks(args_[e]);
        int64_t value = 0;
        // A '#' or '$' in front marks hex, and every '#' and '$' in the element is dropped before
        // the digits are checked, so "$1F" reads 31.
        if (!element.empty() && (element.front() == '#' || element.front() == '$')) {
            std::string digits;
            for (char c : element)
                if (c != '#' && c != '$') digits.push_back(c);
            if (!IsHexText(digits)) return Fail(GetUiText(567, position));
            value = ReadCapped(digits, 16);
        } else {
            if (!IsPlainNumber(element)) return Fail(GetUiText(568, position));
            value = ReadCapped(element, 10);
        }
        // Nybbles take 0-15 and bytes 0-255. ReadCapped's cap keeps huge inputs out of range here
        // rather than letting them wrap.
        if (value < 0 || value > (nybbles ? 15 : 255))
            return Fail(GetUiText(nybbles ? 570 : 569, element, position));
        values.push_back(static_cast<uint8_t>(value));
    }
    // The packed layout is the count byte, then the values. Nybbles go two to a byte, the earlier
    // one in the low half, so values 1, 2, 3 give bytes 03, 21, 03 and a zero pad.
    packed_.push_back(static_cast<uint8_t>(count));
    if (nybbles) {
        for (size_t i = 0; i < values.size(); i += 2) {
            const uint8_t high = i + 1 < values.size() ? values[i + 1] : 0;
            packed_.push_back(static_cast<uint8_t>(values[i] | (high << 4)));
        }
    } else {
        packed_.insert(packed_.end(), values.begin(), values.end());
    }
    // The byte run is padded to an even length so that it becomes whole words.
    if (packed_.size() % 2 != 0) packed_.push_back(0);
    // The array's arguments are removed, so the per-argument loop in Run sees only the arguments
    // before the array.
    args_.resize(start);
    return true;
}

WordForm CommandEncoder::FormOf(const NewCommand& written, size_t e) const {
    int32_t kind = 0;
    // Arguments past the declared kinds belong to a trailing array.
    if (e < written.ArgKinds.size()) {
        kind = written.ArgKinds[e];
    } else {
        // A trailing array: long values only after an ArrayLong.
        const int32_t last = written.ArgKinds.empty() ? 0 : written.ArgKinds.back();
        return last == KindArrayLong ? WordForm::DD : WordForm::DW;
    }
    switch (kind) {
    case KindString:
        return WordForm::String;
    case KindLong:
    case KindArrayLong:
        return WordForm::DD;
    case KindSlot: {
        const std::string text = TrimBlanks(args_[e]);
        // A slot given as '$' hex or as a plain number is encoded as a number. Any other text is a
        // name, looked up in the first objects enum.
        if ((!text.empty() && text.front() == '$') || IsPlainNumber(text)) return WordForm::DW;
        return WordForm::Slot;
    }
    case KindImport:
        return WordForm::Import;
    default:
        return WordForm::DW;
    }
}

bool CommandEncoder::EncodeArgument(const NewCommand& written, size_t e, int32_t& value) {
    BuildContext& context = BuildState();
    const std::string position = std::to_string(e + 1);
    const WordForm form = FormOf(written, e);
    switch (form) {
    case WordForm::DW:
    case WordForm::DD:
    case WordForm::Import: {
        // The plug-in id is cleared before the parse and read after it, so only a plug-in constant
        // met in this argument can mark the value.
        context.LastConstantPluginId = 0;
        bool error = false;
        value = ParseArgumentAt(args_, e, form == WordForm::DD ? 4 : 2, error, false);
        // For the first argument of codes 20 and 27, and the second of code 1, a plug-in id
        // recorded by the parse goes into bits 16 and up: id 3 with value 5 gives 0x30005.
        const bool pluginKey =
            ((written.Code == 20 || written.Code == 27) && e == 0) || (written.Code == 1 && e == 1);
        if (pluginKey && context.LastConstantPluginId > 0)
            value = static_cast<int32_t>(static_cast<uint32_t>(value) |
                                         (static_cast<uint32_t>(context.LastConstantPluginId) << 16));
        if (error) return Fail(GetUiText(572, position, command_.Name));
        // -1 names no imported file. Any other value must match, in 16 bits, the id of a file
        // already imported into this state.
        if (form == WordForm::Import && value != -1) {
            const bool known =
                std::any_of(state_.ImportedFileTable.begin(), state_.ImportedFileTable.end(),
                            [&](const ImportedFile& file) { return file.Id == LongToWord(value); });
            if (!known) return Fail(GetUiText(573, position, command_.Name));
        }
        break;
    }
    case WordForm::String: {
        const std::string& text = args_[e];
        // "IGNORE" in any case, or "*", encodes -1.
        if (platform::EqualsNoCase(text, "IGNORE") || text == "*") {
            value = -1;
        } else if (written.Code == 202) {
            // For code 202 the string is the name of the file to import, kept for AddImportedFile,
            // and the word written is 0.
            importName_ = TrimBlanks(text);
            value = 0;
        } else {
            value = FindStringIndex(text, true);
            if (value == -1) return Fail("ERROR in command: " + command_.Name);
            // For code 43 the found index must have bit 15 set.
            if (written.Code == 43 && (value & 0x8000) == 0)
                return Fail("ERROR: plugin name requires to be an extra qv string");
        }
        break;
    }
    case WordForm::Slot: {
        const std::string text = TrimBlanks(args_[e]);
        const ObjectsEnumTable& enums = State().ObjectsEnums;
        int32_t found = -1;
        // Slot names are matched, ignoring case, against the members of the first enum, and the
        // member's position is the value. An empty enum table finds nothing.
        if (!enums.empty()) {
            const std::vector<std::string>& members = enums.front().Members;
            for (size_t i = 0; i < members.size() && found < 0; ++i)
                if (platform::EqualsNoCase(members[i], text)) found = static_cast<int32_t>(i);
        }
        if (found < 0) return Fail(GetUiText(574, text, command_.Name));
        value = found;
        break;
    }
    }

    if (form == WordForm::DD) {
        int16_t low = 0;
        int16_t high = 0;
        SplitLong(value, low, high);
        // An exported trigger carries its plug-in's id in the high word of every third value.
        if (written.Code == 21 && e % 3 == 1 && high > 0) {
            bool failed = false;
            std::string message;
            high = ConvertExportedTriggerId(high, failed, message);
            if (failed) return Fail(message);
        }
        // The low word is written first, then the high word.
        AppendWord(low, buffer_);
        AppendWord(high, buffer_);
    } else {
        AppendWord(value, buffer_);
        // Each argument of a code-16 command overwrites the stored value, so the state keeps the
        // last one, cut to 16 bits.
        if (written.Code == 16) state_.Type16ArgumentValue = LongToWord(value);
    }
    return true;
}

bool CommandEncoder::AddImportedFile() {
    const std::string folder = TrimBlanks(State().Settings.CurrentTrleFolder.Value());
    // Only files of the level-editor folder can be imported.
    if (!IsRelativeInsidePath(importName_)) return Fail(GetUiText(734, importName_, command_.Name));
    const std::string path = JoinPath(folder, importName_);
    platform::DirEntry entry;
    // The name is joined to the trimmed level-editor folder. A missing path, a path that cannot be
    // read, or a folder is refused.
    if (!FileExists(path) || !platform::StatPath(path, entry) || entry.isFolder)
        return Fail(GetUiText(575, importName_, command_.Name));
    if (entry.size > static_cast<uint64_t>(kMaxImportedFileSize))
        return Fail(GetUiText(735, importName_, command_.Name, std::to_string(kMaxImportedFileSize)));
    // Words of the buffer already encoded supply the fields: 1 is the id, 3 the extra value and 4
    // the mode, with word 0 the header. at() throws if fewer words were written.
    const auto mode = static_cast<int16_t>(buffer_.Words.at(4));
    if (mode < 0 || mode > 2) return Fail(GetUiText(733, std::to_string(mode), command_.Name));

    ImportedFile file;
    file.Id = static_cast<int16_t>(buffer_.Words.at(1));
    file.Extra = static_cast<int16_t>(buffer_.Words.at(3));
    file.Mode = mode;
    // The name field is exactly 80 bytes: at most 80 characters, a zero after a shorter name, then
    // spaces. "a.bin" becomes "a.bin", a zero and 74 spaces.
    file.Name = importName_.substr(0, 80);
    if (file.Name.size() < 80) file.Name.push_back('\0');
    file.Name.resize(80, ' ');
    file.FileNumber = FileNumberFromName(path);
    std::string error;
    if (!platform::ReadFileBytes(path, file.Bytes, &error))
        return Fail(GetUiText(575, importName_, command_.Name));
    // The size is checked again on the bytes actually read, because the file may have grown after
    // the directory entry was read.
    if (file.Bytes.size() > static_cast<size_t>(kMaxImportedFileSize))
        return Fail(GetUiText(735, importName_, command_.Name, std::to_string(kMaxImportedFileSize)));
    file.Size = static_cast<int32_t>(file.Bytes.size());
    state_.ImportedFileTable.push_back(std::move(file));
    // The buffer is emptied after a successful import, so this command leaves no words in it.
    buffer_.Clear();
    return true;
}

bool CommandEncoder::Run() {
    // Each run starts from an empty buffer, so a failed call leaves only the words added before
    // the failure.
    buffer_.Clear();
    if (!CheckArgumentCount()) return false;
    const int32_t declared = command_.ArgCount;

    // Switch commands: ENABLED or DISABLED sets a bit of the section's flags word.
    if (declared == 1 && !command_.ArgKinds.empty() && command_.ArgKinds[0] == KindBool) {
        std::string message;
        if (CheckRepeatedCommand(state_, index_, -1, -1, message)) return Fail(message);
        if (command_.EnabledValue != 0 || command_.DisabledValue != 0) {
            const std::string text = TrimBlanks(args_.at(0));
            if (platform::EqualsNoCase(text, "ENABLED")) {
                value_ = true;
                return true;
            }
            if (platform::EqualsNoCase(text, "DISABLED")) {
                value_ = false;
                return true;
            }
            return Fail(GetUiText(566, command_.Name));
        }
    }

    // Data words; a packed array is counted once its bytes are known.
    int64_t words = 0;
    size_t stop = args_.size();
    int32_t stopKind = 0;
    // The data words are counted before encoding. A Long takes two, an Array one per remaining
    // argument, an ArrayLong two per remaining argument, and every other kind one. A packed array
    // is deferred, and any array kind ends the loop because it takes the rest.
    for (size_t e = 0; e < args_.size(); ++e) {
        const int32_t kind = e < command_.ArgKinds.size() ? command_.ArgKinds[e] : 0;
        const auto remaining = static_cast<int64_t>(args_.size() - e);
        if (kind == KindLong) {
            words += 2;
        } else if (kind == KindArray) {
            words += remaining;
            break;
        } else if (kind == KindArrayLong) {
            words += 2 * remaining;
            break;
        } else if (IsPackedKind(kind)) {
            stop = e;
            stopKind = kind;
            break;
        } else {
            words += 1;
        }
    }
    if (stop < args_.size()) {
        if (!PackArray(stop, stopKind)) return false;
        // Packed bytes count two to a word: a count byte plus 5 values, padded to 6 bytes, adds 3
        // words.
        words += static_cast<int64_t>(packed_.size() / 2);
    }

    // A trigger group whose values all fit 16 bits is written in its short form.
    int32_t writtenIndex = index_;
    // Code 21 with no value needing bits 16-23 is written as code 46, with its word count halved
    // and rounded up, so 9 words become 5.
    if (command_.Code == 21 && !NeedsLongTriggerValues(args_)) {
        writtenIndex = State().NewCommands.IndexOfCode(46);
        if (writtenIndex < 0)
            return Fail("Internal Error: can't identify the index of cnt script command: 46");
        words = (words + 1) / 2;
    }
    const NewCommand& written = State().NewCommands.Commands.at(static_cast<size_t>(writtenIndex));

    // The header's low byte holds the word count and its high byte the code, which sets both
    // limits. Code 5 with 3 words gives header 0x0503.
    if (words > 255) return Fail(GetUiText(571));
    if (written.Code < 0 || written.Code > 255)
        return Fail(GetUiText(731, std::to_string(written.Code), written.Name));
    AppendWord(written.Code * 256 + static_cast<int32_t>(words), buffer_);
    const RepeatEntry* entry = FindRepeatEntry(state_, command_.Name);
    // The original command's entry decides between one key and two, but the keys are recorded
    // under writtenIndex. A short trigger form is therefore checked under code 46's name.
    const bool keyedByTwo = entry != nullptr && entry->KeyedByTwo;

    std::array<int32_t, 2> keys{0, 0};
    for (size_t e = 0; e < args_.size(); ++e) {
        int32_t value = 0;
        if (!EncodeArgument(written, e, value)) return false;
        // keys hold the encoded values of the first two arguments, so repeats are compared by
        // value, not by text.
        if (e < 2) keys[e] = value;
        std::string message;
        if (e == 0 && !keyedByTwo && CheckRepeatedCommand(state_, writtenIndex, keys[0], 0, message))
            return Fail(message);
        if (e == 1 && keyedByTwo && CheckRepeatedCommand(state_, writtenIndex, keys[0], keys[1], message))
            return Fail(message);
    }

    // The packed bytes go last, after all regular arguments, two per word.
    for (size_t i = 0; i < packed_.size(); i += 2)
        buffer_.Words.push_back(static_cast<uint16_t>(BytesToWord(packed_[i], packed_[i + 1])));
    // The header's count plus the header itself must equal the words written. A mismatch is
    // reported as an internal error with no line.
    if ((buffer_.Words.front() & 0xFF) + 1 != buffer_.Count()) {
        AddBuildMessage(-1, true, "INTERNAL ERROR: wrong number of words for mini-tag " + command_.Name, "");
        return false;
    }

    // An import command ends by loading its file, which also empties the buffer.
    if (written.Code == 202) return AddImportedFile();
    return true;
}

} // namespace

bool EncodeNewCommand(EncoderState& state, int32_t command, std::vector<std::string>& args,
                      WordBuffer& buffer, bool& value, int32_t line) {
    // Every message this command raises is reported at this line.
    BuildState().CurrentLineNumber = line;
    CommandEncoder encoder(state, command, args, buffer, value);
    return encoder.Run();
}

// Results are cached under the case-folded name, so names that differ only in case share one
// entry. Every result is cached, whether found or not.
int32_t CommandIndexMemo::IndexOf(std::string_view name) {
    key_ = platform::FoldCaseText(name);
    if (const auto known = known_.find(key_); known != known_.end()) return known->second;
    const int32_t index = table_.IndexOf(name);
    known_.emplace(key_, index);
    return index;
}

} // namespace tavrel
