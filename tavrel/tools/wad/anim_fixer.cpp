/*
 * Backs the animation fixer: checks and lists the main wad's animations, edits one animation's
 * fields from eight text boxes, copies mesh pointers from one slot to another, and writes changed
 * tables back into the wad file in place. Edits change only the in-memory record and set
 * AnimationsChanged or MeshPointersChanged. SaveFixerChanges turns those flags into one patch that
 * is guarded by the file's length, version word and count words. The leave functions save the
 * edits, keep them, or drop them by reading the file again.
 */
#include "tavrel/tools/wad/anim_fixer.h"

#include "platform/binary_io.h"
#include "platform/in_place_patch.h"
#include "platform/ui_services.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "tavrel/tools/wad/anim_views.h"
#include "tavrel/tools/wad/wad_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavrel {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// Column text for the list lines, right-aligned to `width`.
std::string P(int32_t value, int width) {
    return PadNumber(value, width, false);
}

// Reads the value as 16.16: 150 × 65,536 = 9,830,400, so a raw magnitude of 9,830,401 or more is
// flagged. Taking abs of a double avoids overflow on the most negative int32.
bool Above150(int32_t value) {
    return std::abs(static_cast<double>(value)) / 65536.0 > 150.0;
}

// 16.16 to float: 98,304 gives 1.5.
float AsFloat(int32_t value) {
    return static_cast<float>(static_cast<double>(value) / 65536.0);
}

// The first moveable's AnimIndex for the slot, -1 without one.
int32_t SlotAnimIndex(const WadRecord& wad, int32_t slot) {
    const WadMoveable* m = FindMoveable(wad, slot);
    return m ? m->AnimIndex : -1;
}

// A text that does not parse returns false before the range check. Only values from -32,768 to
// 32,767 pass.
bool Read16(const std::string& text, int32_t& value) {
    if (!ReadNumberFromText(text, value)) return false;
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
        platform::Ui().Message("Value out of range: " + text, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    return true;
}

bool ReadFixedPoint(const std::string& text, int32_t& value) {
    double typed = 0;
    if (!ReadDecimalNumber(TrimBlanks(text), typed)) {
        platform::Ui().Message("Invalid floating point value: " + text, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // Held as a single-precision number, as the field was typed into one.
    const double product = std::nearbyint(static_cast<double>(static_cast<float>(typed)) * 65536.0);
    // The cast below needs a finite value inside int32. NaN, infinity or an over-large product is
    // refused with a message.
    if (!std::isfinite(product) || product < std::numeric_limits<int32_t>::min() ||
        product > std::numeric_limits<int32_t>::max()) {
        platform::Ui().Message("Value out of range: " + text, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    value = static_cast<int32_t>(product);
    return true;
}

} // namespace

// Every moveable is scanned, so the last one in list order that qualifies wins. With AnimIndex 10
// and 25, animation 30 gives Index 5 in the second moveable's slot. A negative animation matches
// none and gives {-1, -1}.
AnimationOwner OwnerOf(const WadRecord& wad, int32_t animation) {
    AnimationOwner owner;
    for (const WadMoveable& m : wad.Moveables)
        if (m.AnimIndex != -1 && m.AnimIndex <= animation) owner = {m.ObjectId, animation - m.AnimIndex};
    return owner;
}

// Each hit overwrites the comment, so the last failing check is reported. An absent animation with
// a NextAnim in another slot shows "Invalid Next Animation Index". The call to at() throws on an
// index outside the table.
std::string CheckAnimation(const WadRecord& wad, int32_t animation) {
    const WadAnimation& a = wad.Animations.at(static_cast<size_t>(animation));
    std::string comment = "ok";
    if (a.FrameStart > a.FrameEnd) comment = "Inverted Frame start/end";
    if (a.AccelSide != 0) comment = "Present AccelSide";
    if (Above150(a.AccelSide)) comment = "Huge AccelSide value";
    if (a.SpeedSide != 0) comment = "Present SpeedSide";
    if (Above150(a.SpeedSide)) comment = "Huge SpeedSide value";
    if (Above150(a.Accel)) comment = "Very high Accel";
    if (Above150(a.Speed)) comment = "Very high Speed";
    if (a.FrameSize == 0) comment = "Absent";
    // A NextAnim that no moveable owns gets Slot -1, so it fails unless the animation itself has
    // no owner.
    if (OwnerOf(wad, a.NextAnim).Slot != OwnerOf(wad, animation).Slot)
        comment = "Invalid Next Animation Index";
    return comment;
}

// Rounds to three decimals through text, then trims zeros: 98,304 becomes "1.500", then "1.5",
// padded to seven spaces plus "1.5".
std::string FixerFixedPoint(int32_t value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(AsFloat(value)));
    std::string text = FixedPointText(std::strtod(buffer, nullptr));
    return text.size() < 10 ? std::string(10 - text.size(), ' ') + text : text;
}

// The frame count is FrameEnd - FrameStart + 1, so frames 10 to 19 give 10. The Nex column is
// NextAnim's index in the slot that owns it.
std::string FixerLine(const WadRecord& wad, int32_t i) {
    const WadAnimation& a = wad.Animations.at(static_cast<size_t>(i));
    const AnimationOwner owner = OwnerOf(wad, i);
    return " " + P(owner.Slot, 3) + " " + P(i, 5) + " " + P(owner.Index, 4) + " " +
           P(OwnerOf(wad, a.NextAnim).Index, 3) + "   " + P(a.StateId, 3) + " " +
           P(a.FrameEnd - a.FrameStart + 1, 3) + " " + P(a.FrameRate, 3) + " " + P(a.FrameStart, 6) + " " +
           P(a.FrameEnd, 6) + " " + FixerFixedPoint(a.Speed) + " " + FixerFixedPoint(a.Accel) + " " +
           FixerFixedPoint(a.SpeedSide) + " " + FixerFixedPoint(a.AccelSide) + "  " + CheckAnimation(wad, i);
}

// Any view type other than 0 or 1 lists the whole table, as 2 does.
std::vector<FixerLineItem> FixerList(const WadRecord& wad, int viewType, int32_t slot,
                                     std::string_view slotText) {
    std::vector<FixerLineItem> lines;
    int32_t first = 0, count = static_cast<int32_t>(wad.Animations.size());
    if (viewType == 1) {
        if (!FindMoveable(wad, slot)) {
            platform::Ui().Message("ERROR: Slot " + std::string(slotText) +
                                       " is not present in current wad file",
                                   MsgButtons::Ok);
            return lines;
        }
        const SlotRange range = GetSlotRange(wad, slot);
        first = range.First;
        count = range.Count;
    }
    for (int32_t i = first; i < first + count; ++i) {
        if (viewType == 0 && CheckAnimation(wad, i) == "ok") continue;
        lines.push_back({FixerLine(wad, i), i});
    }
    return lines;
}

// NextAnim is shown as its index in its owning slot, -1 without an owner, which is the text
// UpdateAnimation compares against `shown`.
FixerBoxes FixerBoxTexts(const WadRecord& wad, int32_t animation) {
    const WadAnimation& a = wad.Animations.at(static_cast<size_t>(animation));
    const auto fixed = [](int32_t v) { return FixedPointText(static_cast<double>(AsFloat(v))); };
    return {std::to_string(OwnerOf(wad, a.NextAnim).Index),
            std::to_string(a.StateId),
            std::to_string(a.FrameStart),
            std::to_string(a.FrameEnd),
            fixed(a.Speed),
            fixed(a.Accel),
            fixed(a.SpeedSide),
            fixed(a.AccelSide)};
}

bool UpdateAnimation(WadRecord& wad, int32_t animation, const FixerBoxes& boxes, const FixerBoxes& shown) {
    if (animation < 0 || animation >= static_cast<int32_t>(wad.Animations.size())) return false;
    // Works on a copy, so any failing box returns before the stored animation changes.
    WadAnimation edited = wad.Animations[static_cast<size_t>(animation)];
    int32_t v[4] = {};
    // Boxes 0 to 3 are the 16-bit boxes and 4 to 7 the 16.16 ones. Box 0 is parsed even when
    // untouched, so an unparsable text there still blocks the update.
    for (int k = 0; k < 4; ++k)
        if (!Read16(boxes[size_t(k)], v[k])) return false;
    int32_t fixed[4] = {};
    for (int k = 0; k < 4; ++k)
        if (!ReadFixedPoint(boxes[size_t(k + 4)], fixed[k])) return false;
    // The box counts in the animation's own slot once typed into, but it shows a value of another
    // slot counted in that slot: an untouched box must leave such a value as it is.
    if (TrimBlanks(boxes[0]) != TrimBlanks(shown[0])) {
        // The typed index counts from the first animation of this animation's slot: a slot
        // starting at 200 and a typed 3 give 203. With no moveable for the slot, NextAnim becomes
        // -1 whatever was typed.
        const int32_t slotFirst = SlotAnimIndex(wad, OwnerOf(wad, animation).Slot);
        const int32_t next = slotFirst == -1 ? -1 : slotFirst + v[0];
        if (next < std::numeric_limits<int16_t>::min() || next > std::numeric_limits<int16_t>::max()) {
            platform::Ui().Message("Value out of range: " + boxes[0], MsgButtons::Ok, MsgIcon::Error);
            return false;
        }
        edited.NextAnim = static_cast<int16_t>(next);
    }
    edited.StateId = static_cast<int16_t>(v[1]);
    edited.FrameStart = static_cast<int16_t>(v[2]);
    edited.FrameEnd = static_cast<int16_t>(v[3]);
    edited.Speed = fixed[0];
    edited.Accel = fixed[1];
    edited.SpeedSide = fixed[2];
    edited.AccelSide = fixed[3];
    wad.Animations[static_cast<size_t>(animation)] = edited;
    // The flag is set even when every box held its old value.
    wad.AnimationsChanged = true;
    return true;
}

bool ReassignMeshes(WadRecord& wad, int32_t target, std::string_view targetText, int32_t source,
                    std::string_view sourceText) {
    if (target == source) {
        platform::Ui().Message("Error: Source Slot is the same of Target Slot", MsgButtons::Ok);
        return false;
    }
    struct Meshes {
        int32_t first = 0, count = 0;
    };
    const auto meshesOf = [&](int32_t slot, std::string_view text, Meshes& out) {
        if (slot == 0) {
            out = {120, 15}; // the player's fixed pointer slots
            return true;
        }
        const WadMoveable* m = FindMoveable(wad, slot);
        if (!m || m->MeshPointerIndex == -1) {
            platform::Ui().Message("Error: the slot " + std::string(text) + " is missing in current wad",
                                   MsgButtons::Ok);
            return false;
        }
        out = {m->MeshPointerIndex, m->NumMeshes};
        return true;
    };
    Meshes from, to;
    if (!meshesOf(source, sourceText, from) || !meshesOf(target, targetText, to)) return false;
    // Copies only as many pointers as the shorter of the two slots has.
    const int32_t count = std::min(from.count, to.count);
    // Both runs must lie inside the pointer table, or nothing is copied.
    const auto pointers = static_cast<int32_t>(wad.MeshPointers.size());
    for (const auto& [run, text] : {std::pair{from, sourceText}, std::pair{to, targetText}}) {
        if (run.first < 0 || count < 0 || run.first + count > pointers) {
            platform::Ui().Message("Error: the mesh pointers of the slot " + std::string(text) +
                                       " lie outside the mesh pointers of current wad",
                                   MsgButtons::Ok);
            return false;
        }
    }
    // Cancel returns with nothing copied. OK goes on with the shorter count.
    if (from.count != to.count &&
        platform::Ui().Message("Warning: two slots have a different number of meshes.\r\nThe " +
                                   std::string(sourceText) + " has " + std::to_string(from.count) +
                                   " meshes, while the " + std::string(targetText) + " has " +
                                   std::to_string(to.count) + " meshes\r\nDo you want copy at least " +
                                   std::to_string(count) + " ?",
                               MsgButtons::OkCancel) == MsgResult::Cancel)
        return false;
    for (int32_t k = 0; k < count; ++k)
        wad.MeshPointers[static_cast<size_t>(to.first + k)] =
            wad.MeshPointers[static_cast<size_t>(from.first + k)];
    wad.MeshPointersChanged = true;
    platform::Ui().Message("Performed copying of " + std::to_string(count) + " from " +
                               std::string(sourceText) + " slot, to " + std::string(targetText) + " slot",
                           MsgButtons::Ok);
    return true;
}

namespace {

// A patch that first checks what every in-place write relies on: length and version word.
platform::InPlacePatch PatchFor(const WadRecord& wad) {
    platform::InPlacePatch patch;
    patch.expectedLength = wad.FileLength;
    patch.Expect32(0, wad.Version);
    return patch;
}

bool ApplyPatch(const WadRecord& wad, const platform::InPlacePatch& patch) {
    std::string error;
    if (platform::PatchFileInPlace(wad.WadPath, patch, &error)) return true;
    platform::Ui().Message("ERROR: the wad file was not updated: " + error, MsgButtons::Ok, MsgIcon::Error);
    return false;
}

} // namespace

bool SaveFixerChanges(WadRecord& wad) {
    // Without a path this returns false. With a path and no pending change, it returns true
    // without writing.
    if (wad.WadPath.empty() || !wad.HasUnsavedChanges()) return !wad.WadPath.empty();
    platform::InPlacePatch patch = PatchFor(wad);
    if (wad.MeshPointersChanged) {
        // The count word is expected and rewritten with the same value, so the patch fails if the
        // file's count changed. Pointer k sits at offset + 4 + 4k, so k = 2 is at +12.
        patch.Expect32(uint64_t(wad.MeshPointersOffset), wad.MeshPointerCount);
        patch.Write32(uint64_t(wad.MeshPointersOffset), wad.MeshPointerCount);
        for (size_t k = 0; k < wad.MeshPointers.size(); ++k)
            patch.Write32(uint64_t(wad.MeshPointersOffset) + 4 + 4 * k, wad.MeshPointers[k]);
    }
    if (wad.AnimationsChanged) {
        // The whole animation table is rewritten as one block: the count word, then each animation
        // as WriteWadAnimation lays it out.
        patch.Expect32(uint64_t(wad.AnimationsOffset), wad.AnimationCount);
        platform::BinaryWriter w;
        w.I32(wad.AnimationCount);
        for (const WadAnimation& a : wad.Animations) WriteWadAnimation(w, a);
        patch.writes.push_back({uint64_t(wad.AnimationsOffset), w.Take()});
    }
    if (!ApplyPatch(wad, patch)) return false;
    // Flags are cleared only after the patch succeeds, so a failed write keeps the edits pending.
    wad.MeshPointersChanged = wad.AnimationsChanged = false;
    platform::Ui().Message("Updated file wad: " + wad.WadPath, MsgButtons::Ok);
    return true;
}

bool MayLeaveFixerEdits(WadRecord& wad, std::string_view shownWad) {
    if (!wad.HasUnsavedChanges()) return true;
    const MsgResult answer =
        platform::Ui().Message("Warning current wad: " + std::string(shownWad) + " it has been changed: " +
                                   (wad.MeshPointersChanged ? " Changed mesh pointers. " : "") +
                                   (wad.AnimationsChanged ? "Changed animation data." : "") +
                                   "\r\nDo you wish save the changes on disk file?",
                               MsgButtons::YesNoCancel);
    if (answer == MsgResult::Cancel) return false;
    // Yes returns the save's result. No returns true and leaves the edits and flags in the record.
    if (answer == MsgResult::Yes) return SaveFixerChanges(wad);
    return true;
}

bool AskBeforeLeavingFixer(WadRecord& wad, std::string_view shownWad) {
    if (!MayLeaveFixerEdits(wad, shownWad)) return false;
    // Changes still pending here mean the answer was No, because a successful Yes clears both
    // flags.
    if (!wad.HasUnsavedChanges()) return true;
    // Dropped edits: the record goes back to what the file holds.
    wad.MeshPointersChanged = wad.AnimationsChanged = false;
    std::string path = wad.WadPath;
    ReadWadAnimations(path, wad);
    return true;
}

bool WriteMeshTreeWord(WadRecord& wad, int32_t index, int32_t value) {
    if (index < 0 || index >= static_cast<int32_t>(wad.MeshTreeWords.size()) || wad.WadPath.empty())
        return false;
    // Word `index` is 4 bytes per word from MeshTreeOffset: index 3 is at offset + 12.
    const uint64_t at = uint64_t(wad.MeshTreeOffset) + 4 * uint64_t(index);
    platform::InPlacePatch patch = PatchFor(wad);
    // The 4 bytes before the words must still hold the word count the record was read with.
    patch.Expect32(uint64_t(wad.MeshTreeOffset) - 4, wad.MeshTreeWordCount);
    patch.Expect32(at, wad.MeshTreeWords[size_t(index)]);
    patch.Write32(at, value);
    if (!ApplyPatch(wad, patch)) return false;
    // Memory changes only after the file write succeeds, so the two stay equal.
    wad.MeshTreeWords[size_t(index)] = value;
    return true;
}

} // namespace tavrel
