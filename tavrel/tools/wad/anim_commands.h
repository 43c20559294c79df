#pragma once
// The commands of one animation, decoded from the wad's command words into the record's
// command table.
#include "tavrel/frame/wad_record.h"

#include <string>

namespace tavrel {

// Fills `wad.Commands` with the commands of the animation at absolute index `animation` and
// returns how many rows were filled. An unknown type asks OK/Cancel: OK keeps it as a row without
// arguments, Cancel empties the table and gives 0. Decoding stops at the end of the command words
// and after the table's last row, so a damaged wad gives fewer rows, never a read or write
// outside the lists. An index outside the animation table gives 0.
int32_t DecodeAnimCommands(WadRecord& wad, int32_t animation);

// The name of a command type: "Unknown(<type>)" for a type without a name.
std::string AnimCommandName(int32_t type);

} // namespace tavrel
