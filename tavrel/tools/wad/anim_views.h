#pragma once
// The lists and texts of the animation watcher, built from the wad records: each view is a header
// and lines with their item data. Plain code: the window only shows what these return.
#include "tavrel/tools/wad/wad_reader.h"
#include "tavrel/frame/wad_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

enum class NumberBase { Decimal = 0, Hex = 1 };

// A number in the watcher's form: right-aligned in `width` (not cut), or hexadecimal padded with
// zeros (cut to its last digits).
std::string NumberText(int32_t value, int width, NumberBase base);
// A number typed in the current form; "Non valid decimal value" or "Non valid hexadecimal value"
// and false when it is not one.
bool ReadWatcherNumber(std::string_view text, NumberBase base, int32_t& value);
// 16.16 fixed point as a decimal with one to three places ("0.0##").
std::string FixedPointText(double value);

struct ViewLine {
    std::string Text;
    int32_t ItemData = 0;
};
struct ViewList {
    std::string Header;
    std::vector<ViewLine> Lines;
};

inline constexpr const char* kAnimationHeader = "ABS  Anim  Next  State Frames #CMD  AnimCommands";

// One animation of a slot whose first animation is `slotFirst` (views 0, 3, 4 and 7).
std::string AnimationLine(WadRecord& wad, int32_t animation, int32_t slotFirst, NumberBase base);
// The full data of one animation, lines ended by CR LF; "MISSING" for an absent one.
std::string AnimationText(WadRecord& wad, int32_t animation, int32_t slotFirst, NumberBase base);

// Views 0 and 3: the present (or missing) animations of the slot.
ViewList SlotAnimationsView(WadRecord& wad, int32_t slot, std::string_view slotName, bool missing,
                            NumberBase base);
// Views 1 and 2: the slots of object_types with their animation ranges; view 1 only present ones.
// The count follows the number form; the ranges show both forms.
ViewList SlotsView(const WadRecord& wad, const std::vector<std::string>& slotNames, bool onlyPresent,
                   NumberBase base);
// View 4: animations of the slot with the state, or with a state change to it.
ViewList StateView(WadRecord& wad, int32_t slot, int32_t state, bool alsoStateChanges, NumberBase base);

// View 7's arguments: numbers separated by ",", in the current form; -1 matches any. False after
// the message naming the failing position.
bool ReadCommandArguments(std::string_view text, NumberBase base, std::vector<int32_t>& arguments);
bool CommandMatches(const AnimCommandRow& row, int32_t type, const std::vector<int32_t>& arguments);
ViewList CommandView(WadRecord& wad, int32_t slot, int32_t type, const std::vector<int32_t>& arguments,
                     NumberBase base);

// The output list: its file name (made safe for a file name) and its text.
struct OutputNames {
    std::string SlotName;
    int32_t State = 0;
    int32_t Animation = 0;
    std::string MainWadPath, SecondWadPath;
    std::string CommandName;
};
std::string OutputListFileName(int view, const OutputNames& names);
std::string OutputListText(const ViewList& list);
// A name with "/", "\", ":", "..", and control characters replaced, so it names a file in the
// folder it is put in.
std::string SafeFileName(std::string_view name);

// ---- comparisons across wads ----

struct Comparison {
    bool Match = false;
    std::string Text;     // with its "Present"/"Missing" start
    std::string Findings; // without the start
};
// Compares animation `a` of `main` with animation `b` of `second` (decoding both).
Comparison CompareAnimations(WadRecord& main, int32_t a, WadRecord& second, int32_t b);

// View 8: the main slot against the second wad's second slot. `lastCompared` receives the last
// compared absolute index (unchanged when none was compared).
ViewList CompareSlotsView(WadRecord& main, int32_t slot, WadRecord& second, int32_t secondSlot,
                          NumberBase base, int32_t& lastCompared);
// The text of a selected view-8 line.
std::string CompareText(WadRecord& main, int32_t animation, int32_t slot, WadRecord& second,
                        int32_t secondSlot, NumberBase base);

// What a folder walk reports as it goes: the share done, and (view 5) the wad being compared.
struct WalkHooks {
    std::function<void(long total, long done)> Progress;
    std::function<void(const std::string& path)> ShowSecondWad;
};
// View 5: the searched animation in every other wad of the main wad's folder. The walks of views
// 5 and 6 leave `work` holding the last wad they read (empty when that file changed meanwhile).
ViewList SearchFolderView(WadRecord& main, int32_t animation, int32_t slot, int32_t secondSlot,
                          WadRecord& work, NumberBase base, const WalkHooks& hooks);
// View 6: the wads of the main wad's folder that hold the slot.
ViewList SlotInFolderView(const WadRecord& main, int32_t slot, std::string_view slotName, WadRecord& work,
                          const WalkHooks& hooks);

} // namespace tavrel
