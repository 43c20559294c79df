#pragma once
// Lines and arguments of a level script: logical lines (">" continues a line), the cutting of a
// command line into its command and arguments, the number grammar ("$1F", "#1f", 31, names,
// sums and differences), name resolution, string references and the emission of values into a
// level's byte block. All readers report their failures as build messages.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The physical lines of a script file (CR LF, LF or CR end a line).
std::vector<std::string> SplitPhysicalLines(std::string_view text);

// A script file's text and its physical lines, which are views of the text. Read again, it
// reuses the room of the text before: a build reads its include files one after another.
struct ScriptFileText {
    std::string Text;
    std::vector<std::string_view> Lines;
    // Empty when the file is missing or cannot be read; the refusal naming a file that cannot be
    // read, else "".
    std::string Read(std::string_view path);
    void Clear();
};

// Reads the next logical line from `lines`, starting after the `linesRead` lines already read.
// False at the end of the file. `firstLine` is the 1-based number of its first physical line.
bool ReadLogicalLine(const std::vector<std::string>& lines, int32_t& linesRead, std::string& raw,
                     int32_t& firstLine);
bool ReadLogicalLine(const std::vector<std::string_view>& lines, int32_t& linesRead, std::string& raw,
                     int32_t& firstLine);

// Cuts a command line: the command is the text up to and including the first "=", trimmed
// ("" without "="); the arguments are the comma-separated pieces after it, trimmed. CR and LF
// are removed from `line` itself.
std::vector<std::string> SplitCommandLine(std::string& line, std::string& command);
// The same into `args`, whose room (and that of its texts) is used again: for a loop over lines.
void SplitCommandLine(std::string& line, std::string& command, std::vector<std::string>& args);

// ENABLED (true) or DISABLED (false) as the only argument.
bool ParseEnabledDisabled(const std::vector<std::string>& args, bool& error);

// The argument at the 0-based index read as a number for a field of `width` bytes.
int32_t ParseArgumentAt(const std::vector<std::string>& args, size_t index, int width, bool& error,
                        bool quiet);

// A number of the script grammar for a field of `width` bytes (4 takes any 32-bit value).
int32_t ParseNumericArgument(std::string_view text, int width, bool& error, bool quiet);

// A named value: named constants, objects.h slots, #DEFINEs of the current file, static types.
bool ResolveSymbol(std::string_view name, int32_t& value);

// Forgets the look-up index of the named constants (they were reloaded or renamed).
void InvalidateSymbolIndex();

// The index of a string of CurrentLanguage: a standard string's position, or 0x8000 + id of an
// extra string ("!id", or its text when extra strings are allowed); -1 after a message.
int32_t FindStringIndex(std::string_view text, bool allowExtraStrings);

// The value's bytes for "DB", "DW" or "DD", least significant first.
std::vector<uint8_t> ValueToBytes(int32_t value, std::string_view widthMnemonic);
void EmitValue(std::vector<uint8_t>& block, int32_t value, std::string_view widthMnemonic);

} // namespace tavrel
