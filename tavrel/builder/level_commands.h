#pragma once
// The classic level commands: the second pass of the script parser, which orders, checks and
// encodes the kept lines of every [Title] and [Level] section into the level's byte block.
#include "tavrel/builder/script_record.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The classic commands in the order in which a level encodes them.
inline constexpr std::array<std::string_view, 32> SortOrderKeys = {
    "Name=",        "Key=",           "KeyCombo=", "Puzzle=",       "PuzzleCombo=", "Pickup=",
    "PickupCombo=", "Examine=",       "Fmv=",      "UVRotate=",     "Layer1=",      "Layer2=",
    "LensFlare=",   "Fog=",           "Mirror=",   "AnimatingMIP=", "Legend=",      "YoungLara=",
    "ResidentCut=", "Cut=",           "Horizon=",  "StarField=",    "Lightning=",   "Train=",
    "Pulse=",       "ColAddHorizon=", "Timer=",    "RemoveAmulet=", "LoadCamera=",  "ResetHub=",
    "NoLevel=",     "Level=",
};

// Use counts of the opcodes 0x80 to 0xFF in the level being encoded.
struct RepeatCounters {
    std::array<int32_t, 128> Count{};
    std::array<int32_t, 128> LastLine{};
};

void ResetRepeatCounters(RepeatCounters& counters);
void CountRepeat(RepeatCounters& counters, int32_t opcode, int32_t lineNumber);

// The sort key of a kept line (1000 x its place in SortOrderKeys, plus item and piece numbers).
int32_t LevelLineSortKey(const std::string& line);

// Encodes every level of the parsed script. False after the first error, which it reports.
bool EncodeLevels(ScriptRecord& script);

} // namespace tavrel
