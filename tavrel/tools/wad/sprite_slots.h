#pragma once
// The work of the sprite slot formatter and the lines both sprite windows show, on a SwdRecord.
#include "tavrel/frame/swd_record.h"

#include <string>

namespace tavrel {

// The slot id (no text for 0), ": ", its name from the first enumeration of objects.h ("" when
// it has none), "  Textures=" and its texture count.
std::string SlotListLine(const SwdSequence& slot);

// "Amount of Sprite slots: ..." with the smallest and the largest texture and the page block.
std::string SwdInfoText(const SwdRecord& swd);

struct SpriteFormat {
    bool add = true; // false: FORMAT, all textures replaced
    int32_t width = 32;
    int32_t height = 32;
    int32_t count = 10;
};

// Gives the slot `slotIndex` `format.count` new textures on new pages filled with random bytes.
// Sizes outside 1..256, a slot whose textures lie outside the table, and results that do not fit
// their 16-bit fields or the 32-bit page byte count are refused with `refusal`; the record is then
// unchanged.
bool FormatSpriteSlot(SwdRecord& swd, int32_t slotIndex, const SpriteFormat& format, std::string& refusal);

} // namespace tavrel
