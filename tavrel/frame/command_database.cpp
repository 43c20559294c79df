/*
 * Parses the constants file's command lines into a table of new script commands and finds commands
 * in it by name or by code. Each line splits at '#' into a code, a maximum count, a
 * colon-separated name with its argument kinds, and optional enabled and disabled values.
 * BuildNewCommandTable parses the lines in order and stops at the first malformed one, while
 * unknown kinds only produce shown messages. RESERVED lines keep an empty entry, so table
 * positions follow line order and both lookups pass over such entries.
 */
#include "tavrel/frame/command_database.h"

#include "platform/text_compare.h"
#include "tavrel/frame/constants_file.h"
#include "shared/path_text.h"
#include "tavrel/frame/program_log.h"

#include <array>

namespace tavrel {

namespace {

struct KindName {
    std::string_view word;
    int32_t kind;
};

// Words match without regard to case; a word not listed yields 0, which ParseNewCommandLine
// reports as an unknown kind.
constexpr std::array<KindName, 11> kKindWords = {{
    {"String", KindString},
    {"ArrayByte", KindArrayByte},
    {"Word", KindWord},
    {"Integer", KindInteger},
    {"Long", KindLong},
    {"SLOT", KindSlot},
    {"Bool", KindBool},
    {"Array", KindArray},
    {"ArrayNybble", KindArrayNybble},
    {"Import", KindImport},
    {"ArrayLong", KindArrayLong},
}};

constexpr std::string_view kSyntaxErrorHead = "SYNTAX ERROR in 'velquin_constants.txt' file: ";

std::string LineError(std::string_view line, std::string_view reason) {
    return std::string(kSyntaxErrorHead) + "in line: \r\n" + std::string(line) + "\r\n" + std::string(reason);
}

} // namespace

int32_t ArgumentKindOf(std::string_view word) {
    for (const KindName& k : kKindWords) {
        if (platform::EqualsNoCase(word, k.word)) return k.kind;
    }
    return 0;
}

// An empty name returns -1 at once, so the empty entries left by RESERVED lines never match.
int32_t NewCommandTable::IndexOf(std::string_view name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < Commands.size(); ++i) {
        if (platform::EqualsNoCase(Commands[i].Name, name)) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t NewCommandTable::IndexOfCode(int32_t code) const {
    for (size_t i = 0; i < Commands.size(); ++i) {
        // Entries without a name are skipped, so a RESERVED slot never answers for its code.
        if (!Commands[i].Name.empty() && Commands[i].Code == code) return static_cast<int32_t>(i);
    }
    return -1;
}

NewCommand* NewCommandTable::Find(std::string_view name) {
    const int32_t i = IndexOf(name);
    return i < 0 ? nullptr : &Commands[static_cast<size_t>(i)];
}

const NewCommand* NewCommandTable::Find(std::string_view name) const {
    const int32_t i = IndexOf(name);
    return i < 0 ? nullptr : &Commands[static_cast<size_t>(i)];
}

bool ParseNewCommandLine(std::string_view line, NewCommand& command, std::string& error,
                         std::vector<std::string>& unknownKinds) {
    // Reset first, so after a failure or a RESERVED line the command holds only its defaults.
    command = NewCommand{};
    const std::vector<std::string_view> fields = SplitText(line, '#');
    if (fields.size() < 3) {
        error = std::string(kSyntaxErrorHead) + "missing '#' character in line: \r\n" + std::string(line);
        return false;
    }
    int32_t code = 0;
    if (!ParseNumberText(fields[0], code)) {
        error = LineError(line, "The code field (at left of '#' character) is not a valid numeric value");
        return false;
    }
    int32_t enabledValue = 0;
    int32_t disabledValue = 0;
    // A fourth field gives the enabled value; the disabled value is read only with exactly five
    // fields, so with six or more it stays 0.
    if (fields.size() > 3 && !ParseNumberText(fields[3], enabledValue)) {
        error = LineError(line, "The enabled value for bool is not a valid numeric value");
        return false;
    }
    if (fields.size() == 5 && !ParseNumberText(fields[4], disabledValue)) {
        error = LineError(line, "The disabled value for bool is not a valid numeric value");
        return false;
    }
    int32_t maxCount = 0;
    if (!ParseNumberText(fields[1], maxCount)) {
        error = LineError(line, "Not found max amount for this script command");
        return false;
    }

    const std::vector<std::string_view> pieces = SplitText(fields[2], ':');
    if (platform::EqualsNoCase(pieces[0], "RESERVED")) return true; // keeps its place, matches nothing

    command.Code = code;
    command.EnabledValue = enabledValue;
    command.DisabledValue = disabledValue;
    command.MaxCount = maxCount;
    // "*Name:Word:Bool" gives ArgCount 2, Name without the star and OptionsOnly set.
    command.ArgCount = static_cast<int32_t>(pieces.size()) - 1;
    std::string_view name = pieces[0];
    if (!name.empty() && name.front() == '*') {
        name.remove_prefix(1);
        command.OptionsOnly = true;
    }
    command.Name = std::string(name);
    for (size_t i = 1; i < pieces.size(); ++i) {
        const int32_t kind = ArgumentKindOf(pieces[i]);
        // An unknown kind is still stored as 0, keeping one ArgKinds entry per argument; the
        // message quotes the name with its star.
        if (kind == 0) {
            unknownKinds.push_back("Internal error: unknown argument type (" + std::string(pieces[i]) +
                                   ") in definition of new tag: \"" + std::string(pieces[0]) + "\"");
        }
        command.ArgKinds.push_back(kind);
    }
    return true;
}

bool BuildNewCommandTable(const std::vector<std::string>& lines, NewCommandTable& table,
                          std::string& fatalError, const ProgressFn& progress) {
    table.Commands.clear();
    table.Commands.reserve(lines.size());
    int lastPercent = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Progress fires only when the whole percent changes, so the first line always reports and
        // later ones about once per percent.
        if (progress) {
            const double fraction = static_cast<double>(i + 1) / static_cast<double>(lines.size());
            if (static_cast<int>(fraction * 100) != lastPercent) {
                lastPercent = static_cast<int>(fraction * 100);
                progress(fraction);
            }
        }
        NewCommand command;
        std::vector<std::string> unknownKinds;
        // A malformed line ends the build with fatalError set and the table holding only the
        // earlier lines; unknown-kind messages are shown and that line is still kept.
        if (!ParseNewCommandLine(lines[i], command, fatalError, unknownKinds)) return false;
        for (const std::string& message : unknownKinds)
            ShowLoggedMessage(message, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        table.Commands.push_back(std::move(command));
    }
    return true;
}

} // namespace tavrel
