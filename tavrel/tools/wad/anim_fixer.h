#pragma once
// The animation fixer's work on the main wad: the checks of one animation, the list lines, the
// edit of one animation's main fields, the copy of one slot's mesh pointers onto another, and
// the in-place save of the changed tables. Plain code; Dialog_AnimEditor shows it.
#include "tavrel/frame/wad_record.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The slot of an animation and its index in that slot, by its owner: the last moveable whose
// AnimIndex is not -1 and not above the index. {-1, -1} without owner.
struct AnimationOwner {
    int32_t Slot = -1;
    int32_t Index = -1;
};
AnimationOwner OwnerOf(const WadRecord& wad, int32_t animation);

// "ok" or the last check that holds.
std::string CheckAnimation(const WadRecord& wad, int32_t animation);

inline constexpr const char* kFixerHeader =
    "Slot #Anim Anim Nex  Stat NFr FRt FStart   FEnd      Speed      Accel  "
    "SpeedSide  AccelSide  Comments...";
std::string FixerLine(const WadRecord& wad, int32_t animation);
// A 16.16 value as the list shows it: value / 65,536 as "####0.0##" in 10 characters.
std::string FixerFixedPoint(int32_t value);

struct FixerLineItem {
    std::string Text;
    int32_t Animation = 0;
};
// View type 0 (animations whose check is not "ok"), 1 (the slot's animations) and 2 (all). A
// slot without a moveable gives "ERROR: Slot <slotText> is not present in current wad file"
// and no lines.
std::vector<FixerLineItem> FixerList(const WadRecord& wad, int viewType, int32_t slot,
                                     std::string_view slotText);

// The eight boxes of the edit frame, in order: NextAnim (index in its slot), StateId, FStart,
// FEnd, Speed, Accel, SpeedSide, AccelSide.
using FixerBoxes = std::array<std::string, 8>;
FixerBoxes FixerBoxTexts(const WadRecord& wad, int32_t animation);
// Reads all eight boxes and stores them only when every one is valid: 16-bit boxes take
// -32,768 to 32,767 ("$" for hexadecimal), the 16.16 boxes a decimal with "." or "," whose
// product by 65,536 fits 32 bits. The first failing box shows its message; nothing changes
// then. A NextAnim box whose text is still the one it was filled with (`shown`) leaves NextAnim
// alone; a typed one counts in the animation's own slot. Sets the animation flag on success.
bool UpdateAnimation(WadRecord& wad, int32_t animation, const FixerBoxes& boxes, const FixerBoxes& shown);

// Copies the source slot's mesh pointers onto the target's (slot 0 uses pointer slots 120 to 134),
// asking first when the mesh counts differ. Refused with a message when a slot is missing or its
// pointers run past the pointer table; sets the mesh-pointer flag on success.
bool ReassignMeshes(WadRecord& wad, int32_t target, std::string_view targetText, int32_t source,
                    std::string_view sourceText);

// Writes the changed tables back into the wad file in place, after checking that the file still
// has the length, version word and count words it was read with. "Updated file wad: <path>" and
// both flags cleared on success; the reason shown and the flags kept on failure.
bool SaveFixerChanges(WadRecord& wad);

// With unsaved changes, asks whether to save them first: false when the answer is Cancel (or the
// save failed), true otherwise (saved, dropped, or nothing to ask). Dropped edits are undone by
// reading the file again.
bool AskBeforeLeavingFixer(WadRecord& wad, std::string_view shownWad);
// The same question where the leaving may still be called off (the program's close, which a
// later window can cancel): Yes saves, but No gives nothing up yet; the edits stay in the record.
bool MayLeaveFixerEdits(WadRecord& wad, std::string_view shownWad);

// The watcher's mesh-tree editor write: word `index` of the mesh-tree words set to `value`, in
// memory and in the file, only while the file still holds the old word.
bool WriteMeshTreeWord(WadRecord& wad, int32_t index, int32_t value);

} // namespace tavrel
