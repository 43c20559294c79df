#pragma once
// The script-command database: the engine's new script commands ("TriggerGroup=",
// "Organizer=", ...) with their type codes, argument kinds, sections and use limits, built at
// start-up from the new-command lines of the built-in constants. The script parser and the QV
// header builder look every new command up here.
#include "tavrel/frame/frame_progress.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Kinds of a declared argument; single bits, compared one value at a time.
enum ArgumentKind : int32_t {
    KindString = 1,
    KindArrayByte = 2,
    KindWord = 4,
    KindInteger = 8,
    KindLong = 16,
    KindSlot = 32,
    KindBool = 64,
    KindArray = 128,
    KindArrayNybble = 256,
    KindImport = 512,
    KindArrayLong = 1024,
};

// The kind of a definition's kind word (without regard to case); 0 for an unknown word.
int32_t ArgumentKindOf(std::string_view word);

struct NewCommand {
    std::string Name;              // with its "=", without the "*" of the definition; "" when reserved
    int32_t ArgCount = 0;          // number of declared arguments
    int32_t EnabledValue = 0;      // value stored for ENABLED by a switch command
    int32_t DisabledValue = 0;     // value stored for DISABLED
    std::vector<int32_t> ArgKinds; // ArgCount entries; 0 for an unknown kind word
    bool OptionsOnly = false;      // true: an [Options] command; false: [Title] and [Level]
    int32_t Code = 0;              // the type code, the id of its mini-tag in the QV header
    int32_t MaxCount = 0;          // uses allowed in one section; -1 = unlimited
    int32_t UseCount = 0;          // uses counted in the section being built
};

struct NewCommandTable {
    std::vector<NewCommand> Commands; // one per definition line, in line order

    // Position of the command named `name` (without regard to case); -1 when there is none.
    // A reserved line has no name and is never found.
    int32_t IndexOf(std::string_view name) const;
    // Position of the first command with this type code; -1 when there is none.
    int32_t IndexOfCode(int32_t code) const;
    NewCommand* Find(std::string_view name);
    const NewCommand* Find(std::string_view name) const;
};

// Parses one definition line:
//   Code # MaxCount # Name:Kind:Kind:... [# EnabledValue [# DisabledValue]]
// False on a syntax error, with the message to report in `error`. A kind word that is not known
// leaves that kind 0 and adds its message to `unknownKinds`; the line still parses.
bool ParseNewCommandLine(std::string_view line, NewCommand& command, std::string& error,
                         std::vector<std::string>& unknownKinds);

// Builds the table from the definition lines. Unknown kind words are reported (logged message
// box) and the build goes on; the first syntax error stops it with false and its message in
// `fatalError`, which the caller reports before it ends the program.
bool BuildNewCommandTable(const std::vector<std::string>& lines, NewCommandTable& table,
                          std::string& fatalError, const ProgressFn& progress = {});

} // namespace tavrel
