/*
 * Builds the text lines the sprite windows show for one slot and for a whole SwdRecord, and
 * reformats one slot's textures in place. FormatSpriteSlot either appends new textures right after
 * the slot's own (add) or replaces the whole texture table and page block with the slot's new
 * textures (format). It runs every check before it touches anything, so a refusal leaves the
 * record as it was. It then lays the new textures out in a grid on new pages of random bytes and
 * recomputes the counts that the file writer stores.
 */
#include "tavrel/tools/wad/sprite_slots.h"

#include "shared/path_text.h"
#include "tavrel/builder/command_encoding.h"
#include "tavrel/frame/tavrel_state.h"

#include <limits>

namespace tavrel {

std::string SlotListLine(const SwdSequence& slot) {
    std::string name;
    const auto& enums = State().ObjectsEnums;
    // The name is looked up only when the id indexes the first enumeration's members; a negative
    // or too large id leaves it empty.
    if (!enums.empty() && slot.SlotId >= 0 && size_t(slot.SlotId) < enums[0].Members.size())
        name = enums[0].Members[size_t(slot.SlotId)];
    // Counts are stored negated, so a NegatedCount of -21 shows as "Textures=21".
    return (slot.SlotId == 0 ? std::string() : std::to_string(slot.SlotId)) + ": " + name +
           "  Textures=" + std::to_string(-int32_t(slot.NegatedCount));
}

std::string SwdInfoText(const SwdRecord& swd) {
    int64_t smallest = 90000, largest = 0;
    const SwdTexture* little = nullptr;
    const SwdTexture* large = nullptr;
    for (const SwdTexture& t : swd.Textures) {
        const int64_t area = int64_t(t.Width()) * t.Height();
        // With no textures both pointers stay null and each size reads "0 x 0".
        if (area < smallest) smallest = area, little = &t;
        if (area > largest) largest = area, large = &t;
    }
    auto size = [](const SwdTexture* t) {
        return t ? std::to_string(t->Width()) + " x " + std::to_string(t->Height()) : std::string("0 x 0");
    };
    return "Amount of Sprite slots: " + std::to_string(swd.SlotCount) + " ; Textures=" +
           std::to_string(swd.TextureCount) + " ; " + "Littlest tex: (" + size(little) + ") ; Largest tex: (" +
           size(large) + ") ; " + "Size Map = " + std::to_string(swd.PageByteCount) +
           " bytes ; Amount of pages: " + std::to_string(swd.PageCount);
}

bool FormatSpriteSlot(SwdRecord& swd, int32_t slotIndex, const SpriteFormat& format, std::string& refusal) {
    // The bound of the int16 fields FirstTexture, Page and NegatedCount that the results must fit.
    constexpr int64_t kMaxWord = std::numeric_limits<int16_t>::max();
    refusal.clear();
    if (format.width < 1 || format.width > 256 || format.height < 1 || format.height > 256) {
        refusal = "ERROR: the size of the textures has to be from 1 to 256 pixels";
        return false;
    }
    if (slotIndex < 0 || size_t(slotIndex) >= swd.Slots.size()) {
        refusal = "You have to select the sprite slot to modify";
        return false;
    }
    SwdSequence& slot = swd.Slots[size_t(slotIndex)];
    const int64_t slotCount = -int64_t(slot.NegatedCount);
    // Only add mode keeps the slot's old textures, so only then must they lie inside the table.
    if (format.add && (slot.FirstTexture < 0 || slotCount < 0 || slot.FirstTexture + slotCount > swd.TextureCount)) {
        refusal = "ERROR: the textures of the sprite slot lie outside the texture table of the file";
        return false;
    }
    const int64_t count = format.count;
    // Each 256-pixel page is cut into a grid: 32 x 32 textures give 8 columns and 8 rows, 64 a
    // page, so 70 textures need 70 / 64 = 1 page plus 1 for the remainder, 2 pages.
    const int64_t columns = 256 / format.width, rows = 256 / format.height, perPage = columns * rows;
    const int64_t newPages = count / perPage + (count % perPage ? 1 : 0);
    // In add mode the new textures go right after the slot's last texture and the new pages after
    // the existing ones; in format mode everything starts from 0.
    const int64_t insertAt = format.add ? slot.FirstTexture + slotCount : 0;
    const int64_t firstPage = format.add ? swd.PageCount : 0;
    const int64_t oldBytes = format.add ? swd.PageByteCount : 0;
    const int64_t newBytes = oldBytes + newPages * kSwdPageBytes;
    const int64_t newSlotCount = format.add ? slotCount + count : count;
    // The highest new page index must fit int16, and the slot count may reach 32768 because it is
    // stored negated (-32768 fits); the page bytes and the texture total must fit int32.
    bool fits = count >= 1 && firstPage + newPages - 1 <= kMaxWord && newSlotCount <= kMaxWord + 1 &&
                newBytes <= std::numeric_limits<int32_t>::max() &&
                (format.add ? swd.TextureCount + count : count) <= std::numeric_limits<int32_t>::max();
    // The textures from the insertion index on move up, except the chosen slot's own: an empty
    // slot starts at the insertion index and keeps its start, so the new textures become its own.
    const auto moves = [&](const SwdSequence& s) { return &s != &slot && s.FirstTexture >= insertAt; };
    if (format.add)
        for (const SwdSequence& s : swd.Slots)
            if (moves(s) && s.FirstTexture + count > kMaxWord) fits = false;
    if (!fits) {
        refusal = "ERROR: so many textures do not fit in the sprite file";
        return false;
    }

    if (format.add) {
        swd.Textures.insert(swd.Textures.begin() + insertAt, size_t(count), SwdTexture{});
        for (SwdSequence& s : swd.Slots)
            if (moves(s)) s.FirstTexture = int16_t(s.FirstTexture + count);
        slot.NegatedCount = int16_t(-newSlotCount);
        // Resizing keeps the existing page bytes; only the new tail is filled below.
        swd.Pages.resize(size_t(newBytes));
    } else {
        swd.Textures.assign(size_t(count), SwdTexture{});
        slot.FirstTexture = 0;
        slot.NegatedCount = int16_t(-count);
        swd.Pages.assign(size_t(newBytes), '\0');
    }
    swd.TextureCount = int32_t(swd.Textures.size());
    swd.PageByteCount = int32_t(newBytes);
    for (int64_t j = 0; j < count; ++j) {
        SwdTexture& t = swd.Textures[size_t(insertAt + j)];
        const int64_t p = j % perPage;
        // Texture j sits in grid cell j % perPage of page firstPage + j / perPage: at 32 x 32 with
        // 8 columns, j = 9 lands on the first new page at X = 32, Y = 32.
        t.Page = int16_t(firstPage + j / perPage);
        t.X = uint8_t((p % columns) * format.width);
        t.Y = uint8_t((p / columns) * format.height);
        t.WidthCode = uint16_t(LongToWord((format.width - 1) * 256));
        t.HeightCode = uint16_t(LongToWord((format.height - 1) * 256));
    }
    // Only the added page bytes get random values, so in add mode the old pages keep their pixels.
    for (int64_t b = oldBytes; b < newBytes; ++b) swd.Pages[size_t(b)] = char(RandomInteger(256));
    int32_t highest = -1;
    for (const SwdTexture& t : swd.Textures) highest = std::max<int32_t>(highest, t.Page);
    // The page count follows the highest page any texture uses, the same way the parser derives
    // it.
    swd.PageCount = highest + 1;
    swd.WorkTextureCount = format.count;
    swd.NewWidth = format.width;
    swd.NewHeight = format.height;
    return true;
}

} // namespace tavrel
