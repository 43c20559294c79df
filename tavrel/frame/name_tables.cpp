/*
 * Implements the look-ups over the fixed name tables: a case-insensitive linear search by
 * position, and the section, command, flag and opcode queries built on it. Section numbers are
 * shifted by one because entry 0 is skipped. Opcode names come from a list built once on first
 * use, and game-font codes are mapped through the pair table.
 */
#include "tavrel/frame/name_tables.h"

#include "platform/text_compare.h"

namespace tavrel {

namespace {

// Fills 19 fixed names, then 31 numbered ones (12+12+4+3) and 40 combos such as "KeyCombo1,2", 90
// in all, which matches kOldCommandNameCount and leaves the last 11 places empty.
std::array<std::string, 101> BuildOldCommandNames() {
    std::array<std::string, 101> names;
    size_t i = 0;
    for (std::string_view name : {"Fmv", "Level", "Title", "EndTag", "Cut", "ResidentCut1", "ResidentCut2",
                                  "ResidentCut3", "ResidentCut4", "Layer1", "Layer2", "UVRotate", "Legend",
                                  "LensFlare", "Mirror", "FOG", "AnimatingMIP", "LoadCamera", "ResetHUB"})
        names[i++] = name;
    auto numbered = [&](std::string_view base, int last) {
        for (int n = 1; n <= last; ++n) names[i++] = std::string(base) + std::to_string(n);
    };
    numbered("Key", 12);
    numbered("Puzzle", 12);
    numbered("Pickup", 4);
    numbered("Examine", 3);
    auto combos = [&](std::string_view base, int last) {
        for (int n = 1; n <= last; ++n)
            for (int m = 1; m <= 2; ++m)
                names[i++] = std::string(base) + std::to_string(n) + "," + std::to_string(m);
    };
    combos("KeyCombo", 8);
    combos("PuzzleCombo", 8);
    combos("PickupCombo", 4);
    return names;
}

} // namespace

const std::array<std::string, 101>& OldCommandNames() {
    // A function-local static, so the list is built only on the first call and shared after that.
    static const std::array<std::string, 101> names = BuildOldCommandNames();
    return names;
}

int FindNameNoCase(std::span<const std::string_view> table, std::string_view name) {
    for (size_t i = 0; i < table.size(); ++i)
        if (platform::EqualsNoCase(table[i], name)) return static_cast<int>(i);
    return -1;
}

int FindScriptSection(std::string_view header) {
    // Entry 0 is the "no section" marker and never matches a line.
    const int i = FindNameNoCase(std::span(ScriptSectionNames).subspan(1), header);
    // The search skips entry 0, so its indexes are one lower: "[Level]" is found at 5 and returns
    // 6.
    return i < 0 ? 0 : i + 1;
}

bool IsLevelCommandKey(std::string_view key) {
    return FindNameNoCase(LevelCommandKeys, key) >= 0;
}

int16_t LevelFlagBit(std::string_view key) {
    const int i = FindNameNoCase(LevelFlagKeys, key);
    // LevelFlagKeys and LevelFlagBits are read by the same index, so "Timer=" at 8 gives 0x1000.
    return i < 0 ? int16_t{0} : LevelFlagBits[static_cast<size_t>(i)];
}

bool IsIdCommand(std::string_view key) {
    return FindNameNoCase(IdCommandList, key) >= 0;
}

std::string_view OldCommandName(int opcode) {
    const int index = opcode - 0x80;
    // Opcode 0x80 gives index 0, "Fmv"; indexes from 90 on are treated as unnamed.
    if (index < 0 || index >= kOldCommandNameCount) return {};
    return OldCommandNames()[static_cast<size_t>(index)];
}

unsigned char GameCharToAnsi(unsigned char gameCode) {
    // Steps two values at a time through the pairs, so game code 136 gives 234.
    for (size_t i = 0; i + 1 < CharPairTable.size(); i += 2)
        if (CharPairTable[i] == gameCode) return static_cast<unsigned char>(CharPairTable[i + 1]);
    return gameCode;
}

} // namespace tavrel
