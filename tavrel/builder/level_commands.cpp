/*
 * Encodes each level of the parsed script into its byte block. EncodeLevels passes every level,
 * with its index as position, to EncodeLevel. EncodeLevel clears the block, orders the kept lines
 * by LevelLineSortKey, and then runs one LineEncoder per line; Encode appends an opcode and its
 * operands or returns a LineFailure. One RepeatCounters per level is shared by all its encoders
 * and drives the repeat warnings and the checks for the required LoadCamera= and Level= commands.
 * The build context's current file, line and text are set per line for the messages raised while
 * it is encoded.
 */
#include "tavrel/builder/level_commands.h"

#include "platform/text_compare.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/builder/script_lines.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/ui_texts.h"

#include <optional>

namespace tavrel {

namespace {

// Compares case-insensitively, so "key=" gives 1 like "Key=". A command not in SortOrderKeys gives
// -1, which makes its sort key -1000 and places it before every known command.
int32_t SortPosition(std::string_view command) {
    for (size_t i = 0; i < SortOrderKeys.size(); ++i)
        if (platform::EqualsNoCase(SortOrderKeys[i], command)) return static_cast<int32_t>(i);
    return -1;
}

// Source file names are kept relative; they are resolved against the current script folder.
std::string SourcePath(const std::string& fileName) {
    return JoinPath(CurrentScriptFolder(), fileName);
}

// The failure of one level line: the message ends the parse.
struct LineFailure {
    std::string Text;
};

// Encodes one classic command line into the level's block.
class LineEncoder {
  public:
    // The encoder keeps references to the script, level, counters and line, so they must outlive
    // it. SplitCommandLine is given a copy of the line, so line_ stays as the full text for
    // messages and for Legend= and Name=.
    LineEncoder(ScriptRecord& script, LevelRecord& level, int32_t position, RepeatCounters& counters,
                const std::string& line, int32_t lineNumber)
        : script_(script), level_(level), position_(position), counters_(counters), line_(line),
          lineNumber_(lineNumber) {
        std::string cut = line;
        args_ = SplitCommandLine(cut, command_);
    }

    std::optional<LineFailure> Encode();

  private:
    // Arguments are numbered from 1 here and passed to ParseArgumentAt as index argument - 1. A
    // parse error becomes a LineFailure built from UI text 286 and the line.
    int32_t Number(size_t argument, int width) {
        bool error = false;
        const int32_t value = ParseArgumentAt(args_, argument - 1, width, error, false);
        if (error) throw LineFailure{GetUiText(286) + line_};
        return value;
    }
    // The argument count must match exactly; extra arguments fail just as missing ones do.
    void RequireCount(size_t count) {
        if (args_.size() != count) throw LineFailure{GetUiText(291, command_) + line_};
    }
    // A negative index from FindStringIndex means the text is not in the language file.
    int32_t StringIndex(std::string_view text) {
        const int32_t index = FindStringIndex(text, false);
        if (index < 0) throw LineFailure{GetUiText(286) + line_};
        return index;
    }
    // Level names and legends are stored in one byte: a string past it would name another one.
    int32_t ByteStringIndex(std::string_view text) {
        const int32_t index = StringIndex(text);
        if (index > 255)
            throw LineFailure{"ERROR: the string \"" + std::string(text) + "\" is string number " +
                              std::to_string(index) +
                              " of the language file: a level name or legend must be one of its first 256 "
                              "strings. Line: " +
                              line_};
        return index;
    }
    // The three writers append through EmitValue with the directives DB, DW and DD, in the order
    // they are called.
    void Byte(int32_t value) { EmitValue(level_.ByteBlock, value, "DB"); }
    void Word(int32_t value) { EmitValue(level_.ByteBlock, value, "DW"); }
    void Long(int32_t value) { EmitValue(level_.ByteBlock, value, "DD"); }
    // Fmv= and AnimatingMIP= pass counted = false, so their repeats are never counted or warned
    // about.
    void Opcode(int32_t opcode, bool counted = true) {
        Byte(opcode);
        if (counted) CountRepeat(counters_, opcode, lineNumber_);
    }
    // Layout: argument 1 is n (1 to highest), argument 2 is the string, and arguments 3 to 8 are
    // six words. Every check runs before anything is emitted. For example, Key= with n = 3 gives
    // opcode 0x93 + 2 = 0x95.
    void Item(int32_t baseOpcode, int32_t highest) {
        RequireCount(8);
        const int32_t n = Number(1, 1);
        if (n < 1 || n > highest)
            throw LineFailure{GetUiText(292, std::to_string(highest), command_) + line_};
        const int32_t index = StringIndex(args_[1]);
        std::array<int32_t, 6> words{};
        for (size_t i = 0; i < 6; ++i) words[i] = Number(i + 3, 2);
        Opcode(baseOpcode + n - 1);
        Word(index);
        for (int32_t w : words) Word(w);
    }
    // Layout: n, then piece (1 or 2), then the string, then six words in arguments 4 to 9. Each n
    // takes two opcodes. For example, KeyCombo= with n = 2 and piece = 2 gives 0xB2 + 2 + 1 =
    // 0xB5.
    void Combo(int32_t baseOpcode, int32_t highest) {
        RequireCount(9);
        const int32_t n = Number(1, 1);
        if (n < 1 || n > highest)
            throw LineFailure{GetUiText(292, std::to_string(highest), command_) + line_};
        const int32_t piece = Number(2, 1);
        if (piece != 1 && piece != 2) throw LineFailure{GetUiText(293, command_) + line_};
        const int32_t index = StringIndex(args_[2]);
        std::array<int32_t, 6> words{};
        for (size_t i = 0; i < 6; ++i) words[i] = Number(i + 4, 2);
        Opcode(baseOpcode + 2 * (n - 1) + (piece - 1));
        Word(index);
        for (int32_t w : words) Word(w);
    }
    bool Is(std::string_view name) const { return platform::EqualsNoCase(command_, name); }

    ScriptRecord& script_;
    LevelRecord& level_;
    int32_t position_;
    RepeatCounters& counters_;
    const std::string& line_;
    int32_t lineNumber_;
    std::string command_;
    std::vector<std::string> args_;
};

// Function-try-block: every LineFailure thrown by the helpers comes back as the result. Other
// exceptions pass through to the caller.
std::optional<LineFailure> LineEncoder::Encode() try {
    if (Is("Fmv=")) {
        // A flag of 1 sets bit 0x80 of the byte; fmv 5 with flag 1 is written as 0x85.
        if (args_.size() != 2) throw LineFailure{GetUiText(289) + line_};
        const int32_t fmv = Number(1, 1);
        const int32_t flag = Number(2, 1);
        Opcode(0x80, false);
        Byte(flag == 1 ? (fmv | 0x80) : fmv);
    } else if (Is("Level=")) {
        RequireCount(2);
        // The game finds a level's file by the level's position in this list: a repeated
        // Level= of one section replaces that section's path, as its warning says.
        if (counters_.Count[0x81 - 0x80] + counters_.Count[0x82 - 0x80] > 0 && !script_.LevelPaths.empty())
            script_.LevelPaths.back() = args_[0];
        else
            script_.LevelPaths.push_back(args_[0]);
        // The track is parsed here rather than with Number because it has its own message and a
        // range check of 0 to 255.
        bool error = false;
        const int32_t track = ParseArgumentAt(args_, 1, 1, error, false);
        if (error) throw LineFailure{"ERROR: in line: " + line_};
        if (track < 0 || track > 255) throw LineFailure{GetUiText(290) + line_};
        level_.AudioTrack = track;
        // Name= sorts first, so in a [Level] section a stored name is already present when Level=
        // arrives. Level= sorts last, so the LevelFlags word written below already holds every
        // flag set by the other lines.
        if (level_.Kind == kSectionLevel) {
            if (level_.Name.empty()) throw LineFailure{"ERROR: missing 'Name=' command in [Level] section"};
            const int32_t name = ByteStringIndex(level_.Name);
            Opcode(0x81);
            Byte(name);
        } else {
            Opcode(0x82);
        }
        Word(level_.LevelFlags);
        Byte(position_);
        Byte(track);
    } else if (Is("Cut=")) {
        // Cut= accepts values 0 to 31.
        RequireCount(1);
        const int32_t cut = Number(1, 1);
        if (cut < 0 || cut > 31)
            throw LineFailure{"ERROR: value out of range (0-31) for Cut= command in line: " + line_};
        Opcode(0x84);
        Byte(cut);
    } else if (Is("ResidentCut=")) {
        RequireCount(2);
        const int32_t n = Number(1, 1);
        if (n < 1 || n > 4)
            throw LineFailure{
                "ERROR: value out of range (1-4) for first argument of ResidentCut= command in line: " +
                line_};
        const int32_t cut = Number(2, 1);
        // n from 1 to 4 selects opcodes 0x85 to 0x88.
        Opcode(0x85 + n - 1);
        Byte(cut);
    } else if (Is("Layer1=") || Is("Layer2=")) {
        RequireCount(4);
        std::array<int32_t, 4> values{};
        for (size_t i = 0; i < 4; ++i) values[i] = Number(i + 1, 1);
        const bool first = Is("Layer1=");
        Opcode(first ? 0x89 : 0x8A);
        for (int32_t v : values) Byte(v);
        // Layer1= sets flag 0x0008 and Layer2= sets 0x0010.
        level_.LevelFlags |= first ? 0x0008 : 0x0010;
    } else if (Is("UVRotate=")) {
        RequireCount(1);
        const int32_t value = Number(1, 1);
        Opcode(0x8B);
        Byte(value);
    } else if (Is("Legend=")) {
        // Takes everything after the 7 characters of "Legend=", trimmed, rather than the split
        // arguments, so a legend may contain commas.
        const int32_t index = ByteStringIndex(TrimBlanks(line_.size() > 7 ? line_.substr(7) : ""));
        Opcode(0x8C);
        Byte(index);
    } else if (Is("Name=")) {
        const std::string name = TrimBlanks(line_.size() > 5 ? line_.substr(5) : "");
        // Name= emits nothing. It checks that the string exists and stores the name for Level=,
        // which writes its byte index.
        StringIndex(name);
        level_.Name = name;
    } else if (Is("LensFlare=")) {
        RequireCount(6);
        std::array<int32_t, 6> values{};
        // The first three values are divided by 256 before being written as words; 300 gives 1 and
        // -300 gives -1.
        for (size_t i = 0; i < 3; ++i) values[i] = Number(i + 1, 4);
        for (size_t i = 3; i < 6; ++i) values[i] = Number(i + 1, 1);
        Opcode(0x8D);
        for (size_t i = 0; i < 3; ++i) Word(values[i] / 256); // C++ division drops toward zero
        for (size_t i = 3; i < 6; ++i) Byte(values[i]);
        level_.LevelFlags |= 0x0800;
    } else if (Is("Mirror=")) {
        RequireCount(2);
        const int32_t room = Number(1, 1);
        const int32_t plane = Number(2, 4);
        Opcode(0x8E);
        Byte(room);
        Long(plane);
        level_.LevelFlags |= 0x2000;
    } else if (Is("Fog=")) {
        RequireCount(3);
        std::array<int32_t, 3> values{};
        for (size_t i = 0; i < 3; ++i) values[i] = Number(i + 1, 1);
        Opcode(0x8F);
        for (int32_t v : values) Byte(v);
    } else if (Is("AnimatingMIP=")) {
        RequireCount(2);
        const int32_t a = Number(1, 1);
        if (a < 1 || a > 16) throw LineFailure{"ERROR: first argument out of range (1-16) in line: " + line_};
        const int32_t b = Number(2, 1);
        if (b < 0 || b > 15)
            throw LineFailure{"ERROR: second argument out of range (0-15) in line: " + line_};
        Opcode(0x90, false);
        // Packs both arguments into one byte: the low nibble is a - 1 and the high nibble is b.
        // For a = 3 and b = 2 the byte is 2 + 32 = 0x22.
        Byte((a - 1) + 16 * b);
    } else if (Is("LoadCamera=")) {
        RequireCount(7);
        std::array<int32_t, 7> values{};
        for (size_t i = 0; i < 6; ++i) values[i] = Number(i + 1, 4);
        values[6] = Number(7, 1);
        Opcode(0x91);
        for (size_t i = 0; i < 6; ++i) Long(values[i]);
        Byte(values[6]);
    } else if (Is("ResetHUB=")) {
        RequireCount(1);
        const int32_t value = Number(1, 1);
        Opcode(0x92);
        Byte(value);
        level_.LevelFlags |= 0x0400;
    } else if (Is("Key=")) {
        Item(0x93, 12);
    } else if (Is("Puzzle=")) {
        Item(0x9F, 12);
    } else if (Is("Pickup=")) {
        Item(0xAB, 4);
    } else if (Is("Examine=")) {
        Item(0xAF, 3);
    } else if (Is("KeyCombo=")) {
        Combo(0xB2, 8);
    } else if (Is("PuzzleCombo=")) {
        Combo(0xC2, 8);
    } else if (Is("PickupCombo=")) {
        Combo(0xD2, 4);
    } else {
        // The switches: ENABLED sets the command's level flag.
        RequireCount(1);
        // Any command not matched above lands here, including unknown ones, and must have one
        // ENABLED/DISABLED argument. Only names in LevelFlagKeys set a bit, and DISABLED sets
        // nothing. The loop does not stop at the first match.
        bool error = false;
        const bool enabled = ParseEnabledDisabled(args_, error);
        if (error) throw LineFailure{GetUiText(286) + line_};
        for (size_t i = 0; i < LevelFlagKeys.size(); ++i)
            if (enabled && Is(LevelFlagKeys[i])) level_.LevelFlags |= static_cast<uint16_t>(LevelFlagBits[i]);
    }
    return std::nullopt;
} catch (const LineFailure& failure) {
    return failure;
}

// Reports the error at the given line, closes the include files and returns false, so callers can
// return its result directly.
bool FailLevel(int32_t lineNumber, const std::string& text) {
    AddBuildMessage(lineNumber, true, text, "");
    CloseIncludeFiles();
    AddCompileLogLine("FAILED loading script.txt");
    return false;
}

// The block, the flags and the counters start empty on every call, so encoding a level again does
// not add to an earlier result.
bool EncodeLevel(ScriptRecord& script, LevelRecord& level, int32_t position) {
    BuildContext& context = BuildState();
    level.ByteBlock.clear();
    level.LevelFlags = 0;
    RepeatCounters counters;
    ResetRepeatCounters(counters);

    const size_t count = level.Lines.size();
    level.SortKeys.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        // The current source file is set while the keys are computed, as it is while the lines are
        // encoded.
        context.CurrentSourceFile = SourcePath(level.SourceFiles[i]);
        level.SortKeys[i] = LevelLineSortKey(level.Lines[i]);
    }
    // The exchange sort of the design: lines with equal keys may change places, and this exact
    // procedure decides where they go.
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            if (level.SortKeys[j] >= level.SortKeys[i]) continue;
            std::swap(level.SortKeys[i], level.SortKeys[j]);
            std::swap(level.Lines[i], level.Lines[j]);
            std::swap(level.LineNumbers[i], level.LineNumbers[j]);
            std::swap(level.SourceFiles[i], level.SourceFiles[j]);
        }
    }

    for (size_t i = 0; i < count; ++i) {
        const std::string path = SourcePath(level.SourceFiles[i]);
        context.CurrentSourceFile = path;
        // Lines from a file other than script.txt reread that file's include directives first. The
        // current source file is set again afterwards so this line's messages name its own file.
        if (!platform::EqualsNoCase(level.SourceFiles[i], "script.txt")) {
            int32_t unused = 0;
            if (!ReadIncludeDirectives(path, "", unused)) { // it has reported why
                CloseIncludeFiles();
                AddCompileLogLine("FAILED loading script.txt");
                return false;
            }
            context.CurrentSourceFile = path;
        }
        context.CurrentLineNumber = -1;
        context.CurrentLineText = level.Lines[i];
        LineEncoder encoder(script, level, position, counters, level.Lines[i], level.LineNumbers[i]);
        if (const std::optional<LineFailure> failure = encoder.Encode())
            return FailLevel(level.LineNumbers[i], failure->Text);
    }
    // Byte 0x83 closes the level's block after its last command.
    EmitValue(level.ByteBlock, 0x83, "DB");

    // Failures found after the loop are reported at the last line in sorted order, or at -1 when
    // the level has no lines.
    const int32_t lastLine = count > 0 ? level.LineNumbers[count - 1] : -1;
    // Only counted opcodes reach here. Each one used more than once draws one warning at its last
    // line.
    for (size_t op = 0; op < counters.Count.size(); ++op) {
        if (counters.Count[op] <= 1) continue;
        AddBuildMessage(counters.LastLine[op], false,
                        "WARNING: there are " + std::to_string(counters.Count[op]) +
                            " instances of command '" + OldCommandNames()[op] + "' in level '" + level.Name +
                            "' . It will be used only last instance",
                        "");
    }
    // A level without LoadCamera= (0x91) fails.
    if (counters.Count[0x91 - 0x80] == 0)
        return FailLevel(lastLine, GetUiText(295, "LoadCamera") + level.Name + "'");
    // A level fails when neither opcode 0x81 nor 0x82 was emitted, that is, when it has no Level=
    // line.
    if (counters.Count[0x81 - 0x80] == 0 && counters.Count[0x82 - 0x80] == 0)
        return FailLevel(lastLine,
                         "ERROR: missing [Level=] command in level section =" + std::to_string(position));
    return true;
}

} // namespace

// Assigning a fresh value zeroes both arrays.
void ResetRepeatCounters(RepeatCounters& counters) {
    counters = RepeatCounters{};
}

// Opcodes outside 0x80 to 0xFF are ignored. Opcode 0x95 counts at index 0x15 and records its line.
void CountRepeat(RepeatCounters& counters, int32_t opcode, int32_t lineNumber) {
    const int32_t index = opcode - 0x80;
    if (index < 0 || index >= static_cast<int32_t>(counters.Count.size())) return;
    ++counters.Count[static_cast<size_t>(index)];
    counters.LastLine[static_cast<size_t>(index)] = lineNumber;
}

// "Key=3,…" has position 1, so its key is 1000 + 5·3 = 1015. "KeyCombo=2,1,…" gives 2000 + 10 + 1
// = 2011. Since a piece is 1 or 2, it orders lines within one n without crossing into the next.
// Parse errors are not checked here.
int32_t LevelLineSortKey(const std::string& line) {
    std::string cut = line;
    std::string command;
    const std::vector<std::string> args = SplitCommandLine(cut, command);
    const int32_t position = SortPosition(command);
    int32_t key = 1000 * position;
    bool error = false;
    if (position >= 1 && position <= 7) key += 5 * ParseArgumentAt(args, 0, 1, error, true);
    if (platform::FindNoCase(command, "combo") != std::string::npos)
        key += ParseArgumentAt(args, 1, 1, error, true);
    return key;
}

// Stops at the first level that fails, so the levels after it are left unencoded.
bool EncodeLevels(ScriptRecord& script) {
    for (size_t i = 0; i < script.Levels.size(); ++i)
        if (!EncodeLevel(script, script.Levels[i], static_cast<int32_t>(i))) return false;
    return true;
}

} // namespace tavrel
