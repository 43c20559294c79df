/*
 * Builds the watcher's text views: lines and detail text for animations, slot lists, searches by
 * state or command, comparisons with a second wad or with every wad in the main wad's folder, and
 * list files for saving. Numbers show in decimal or hexadecimal by NumberBase, and typed numbers
 * are read back in the same base. Decoding commands rewrites a record's single command table, so
 * each function reads the rows right after it decodes. Folder views read the other wads ahead and
 * hand them to a visitor in folder order.
 */
#include "tavrel/tools/wad/anim_views.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "tavrel/tools/wad/anim_commands.h"
#include "tavrel/tools/wad/wad_read_ahead.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tavrel {

namespace {

const char* const kCrLf = "\r\n";

// Null for an index outside the table. Callers treat that like an absent animation.
const WadAnimation* AnimationAt(const WadRecord& wad, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(wad.Animations.size())) return nullptr;
    return &wad.Animations[static_cast<size_t>(index)];
}

// After the sign, one to eight digits are read into 32 bits. Letters are folded to lower case by c
// | 0x20. A minus negates with wrap-around: "-1A" gives -26, "FFFFFFFF" gives -1. `value` is only
// written on success.
bool ReadHex(std::string_view text, int32_t& value) {
    if (!IsHexText(text)) return false;
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 8) return false;
    uint32_t v = 0;
    for (char c : text) {
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    value = static_cast<int32_t>(negative ? 0u - v : v);
    return true;
}

// "2.5" gives 2 and "3.5" gives 4. A result outside int32 fails and leaves `value` as it was.
bool ReadDecimalWhole(std::string_view text, int32_t& value) {
    double d = 0;
    if (!ReadDecimalNumber(text, d)) return false;
    const double r = std::nearbyint(d); // to even, the default rounding
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(r);
    return true;
}

// The raw value, then in parentheses its reading over 65,536: 98,304 is followed by "(1.5)".
std::string FixedPointLine(int32_t value, NumberBase base) {
    return NumberText(value, 4, base) + " (" + FixedPointText(value / 65536.0) + ")";
}

} // namespace

std::string NumberText(int32_t value, int width, NumberBase base) {
    return base == NumberBase::Hex ? HexPadded(value, width) : PadNumber(value, width, false);
}

// Blanks are trimmed first. A failure shows a message naming the base and leaves `value`
// untouched.
bool ReadWatcherNumber(std::string_view text, NumberBase base, int32_t& value) {
    const std::string trimmed = TrimBlanks(text);
    const bool ok = base == NumberBase::Hex ? ReadHex(trimmed, value) : ReadDecimalWhole(trimmed, value);
    if (!ok)
        platform::Ui().Message(base == NumberBase::Hex ? "Non valid hexadecimal value"
                                                       : "Non valid decimal value",
                               platform::MsgButtons::Ok);
    return ok;
}

// Keeps at least one decimal: 2.0 gives "2.0" and 1.25 gives "1.25". A tiny negative such as
// -0.0004 prints "-0.000", trims to "-0.0", and is shown as "0.0".
std::string FixedPointText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    if (text == "-0.0") text = "0.0";
    return text;
}

// Columns: absolute index, index in the slot, then NextAnim, StateId, frame count, command count
// and the decoded command names. An absent or out-of-table animation stops after the first two
// columns with "MISSING".
std::string AnimationLine(WadRecord& wad, int32_t animation, int32_t slotFirst, NumberBase base) {
    std::string line =
        NumberText(animation, 3, base) + "  " + NumberText(animation - slotFirst, 3, base) + "  ";
    const WadAnimation* a = AnimationAt(wad, animation);
    if (!a || a->FrameSize == 0) return line + " MISSING";
    line += "  " + NumberText(a->NextAnim, 3, base) + "  " + NumberText(a->StateId, 3, base) + "    " +
            NumberText(a->FrameEnd - a->FrameStart + 1, 4, base) + "   " +
            NumberText(a->NumAnimCommands, 2, base) + "   ";
    // Decoding may ask about an unknown command type. Cancel gives zero rows, so the line then has
    // no names.
    const int32_t rows = DecodeAnimCommands(wad, animation);
    for (int32_t j = 0; j < rows; ++j)
        line += AnimCommandName(wad.Commands.Rows[size_t(j)].CommandType) + " ";
    return line;
}

std::string AnimationText(WadRecord& wad, int32_t animation, int32_t slotFirst, NumberBase base) {
    // Decoded before the absence check. Nothing below decodes again, so the rows still belong to
    // this animation when they are listed at the end.
    const int32_t rows = DecodeAnimCommands(wad, animation);
    const WadAnimation* a = AnimationAt(wad, animation);
    if (!a || a->FrameSize == 0) return "MISSING";
    const auto line = [](std::string_view label, const std::string& value) {
        return std::string(label) + value + kCrLf;
    };
    std::string text = line("AnimationIndex  = ", NumberText(animation - slotFirst, 3, base) +
                                                      " (ABS=" + NumberText(animation, 3, base) + ")");
    text += line("NextAmimation   = ", NumberText(a->NextAnim, 4, base));
    text += line("State-Id        = ", NumberText(a->StateId, 4, base));
    text += line("StateChangeIndex= ", NumberText(a->StateChangeIndex, 4, base));
    text += line("NumStateChanges = ", NumberText(a->NumStateChanges, 4, base));
    // Only the state changes that the table holds: a damaged index shows fewer.
    for (int32_t k = 0; k < a->NumStateChanges; ++k) {
        const int32_t index = a->StateChangeIndex + k;
        if (index < 0 || index >= static_cast<int32_t>(wad.StateChanges.size())) break;
        const WadStateChange& s = wad.StateChanges[size_t(index)];
        text += "\tState-Id = " + NumberText(s.StateId, 4, base) +
                "  NumAnimDispatches=" + NumberText(s.NumAnimDispatches, 4, base) +
                "  AnimDispatchOff=" + NumberText(s.AnimDispatchOff, 4, base) + kCrLf;
    }
    text += line("Speed           = ", FixedPointLine(a->Speed, base));
    text += line("Acceleration    = ", FixedPointLine(a->Accel, base));
    text += line("SpeedSide       = ", FixedPointLine(a->SpeedSide, base));
    text += line("AccelSide       = ", FixedPointLine(a->AccelSide, base));
    text += line("FrameRate       = ", NumberText(a->FrameRate, 4, base));
    text += line("FrameStart      = ", NumberText(a->FrameStart, 4, base));
    text += line("FrameEnd        = ", NumberText(a->FrameEnd, 4, base));
    text += line("FrameOffset     = ", NumberText(a->FrameOffset, 8, base));
    text += line("FrameSize       = ", NumberText(a->FrameSize, 4, base));
    text += line("FrameNext       = ", NumberText(a->FrameNext, 4, base));
    text += line("AnimCommandsInd = ", NumberText(a->AnimCommandsIndex, 4, base));
    text += line("NumAnimationCMD = ", NumberText(a->NumAnimCommands, 4, base));
    // One line per decoded command: the hex file offset of its type word, the type and its name
    // padded to 11, then its arguments.
    for (int32_t j = 0; j < rows; ++j) {
        const AnimCommandRow& row = wad.Commands.Rows[size_t(j)];
        text += "\t" + HexPadded(row.FileOffset, 6) + ": " + NumberText(row.CommandType, 2, base) + ":" +
                FixedWidthText(AnimCommandName(row.CommandType), 11, ' ') + "  Args: ";
        for (int32_t k = 0; k < row.ArgCount; ++k) text += NumberText(row.Args[size_t(k)], 5, base) + "  ";
        text += kCrLf;
    }
    return text;
}

// `missing` picks the side: false lists the present animations, true the absent ones. A slot with
// no animations gives one message line.
ViewList SlotAnimationsView(WadRecord& wad, int32_t slot, std::string_view slotName, bool missing,
                            NumberBase base) {
    ViewList view{kAnimationHeader, {}};
    const SlotRange range = GetSlotRange(wad, slot);
    if (range.Count == 0) {
        view.Lines.push_back({"Moveable " + std::string(slotName) + " not present in current wad", 0});
        return view;
    }
    for (int32_t i = range.First; i <= range.Last(); ++i) {
        const bool absent = wad.Animations[size_t(i)].FrameSize == 0;
        if (absent == missing) view.Lines.push_back({AnimationLine(wad, i, range.First, base), i});
    }
    return view;
}

// The slot number is the name's position in slotNames. A present slot shows its count, then first
// and last animation in decimal and hex when the count is above 0. Missing slots are skipped with
// onlyPresent.
ViewList SlotsView(const WadRecord& wad, const std::vector<std::string>& slotNames, bool onlyPresent,
                   NumberBase base) {
    ViewList view{"SLOT_OBJECT_NAME           MOVEABLE    COUNT  FIRST_ANIM    LAST_ANIM", {}};
    for (size_t i = 0; i < slotNames.size(); ++i) {
        const auto slot = static_cast<int32_t>(i);
        std::string line = FixedWidthText(slotNames[i], 27, ' ') + " ";
        if (FindMoveable(wad, slot)) {
            const SlotRange range = GetSlotRange(wad, slot);
            line += "PRESENT      " + NumberText(range.Count, 3, base) + "  ";
            if (range.Count > 0)
                line += PadNumber(range.First, 3, false) + " ($" + HexPadded(range.First, 3) + ") -  " +
                        PadNumber(range.Last(), 3, false) + " ($" + HexPadded(range.Last(), 3) + ")";
        } else if (onlyPresent) {
            continue;
        } else {
            line += "Missing";
        }
        view.Lines.push_back({line, slot});
    }
    return view;
}

// Lists the slot's animations whose StateId is `state`, or, with alsoStateChanges, one of whose
// state changes has it. The search stops at the first state-change index outside the table.
ViewList StateView(WadRecord& wad, int32_t slot, int32_t state, bool alsoStateChanges, NumberBase base) {
    ViewList view{kAnimationHeader, {}};
    const SlotRange range = GetSlotRange(wad, slot);
    for (int32_t i = range.First; i < range.First + range.Count; ++i) {
        const WadAnimation& a = wad.Animations[size_t(i)];
        bool listed = a.StateId == state;
        for (int32_t k = 0; alsoStateChanges && !listed && k < a.NumStateChanges; ++k) {
            const int32_t index = a.StateChangeIndex + k;
            if (index < 0 || index >= static_cast<int32_t>(wad.StateChanges.size())) break;
            listed = wad.StateChanges[size_t(index)].StateId == state;
        }
        if (listed) view.Lines.push_back({AnimationLine(wad, i, range.First, base), i});
    }
    return view;
}

// Blank text gives no arguments and true. Otherwise the parts are split on commas, trimmed and
// read in the base. The first bad part shows its 1-based position, and `arguments` then holds the
// values read before it.
bool ReadCommandArguments(std::string_view text, NumberBase base, std::vector<int32_t>& arguments) {
    arguments.clear();
    if (TrimBlanks(text).empty()) return true;
    int position = 0;
    for (std::string_view part : SplitText(text, ',')) {
        ++position;
        int32_t value = 0;
        const std::string trimmed = TrimBlanks(part);
        const bool ok = base == NumberBase::Hex ? ReadHex(trimmed, value) : ReadDecimalWhole(trimmed, value);
        if (!ok) {
            platform::Ui().Message(std::string(base == NumberBase::Hex ? "Error: non hexadecimal value in "
                                                                       : "Error: non decimal value in ") +
                                       std::to_string(position) + "th parameter",
                                   platform::MsgButtons::Ok);
            return false;
        }
        arguments.push_back(value);
    }
    return true;
}

// An argument of -1 matches anything, and an empty list matches every row of the type. Arguments
// are compared position by position, and one past the row's ArgCount fails unless it is -1.
bool CommandMatches(const AnimCommandRow& row, int32_t type, const std::vector<int32_t>& arguments) {
    if (row.CommandType != type) return false;
    for (size_t k = 0; k < arguments.size(); ++k) {
        if (arguments[k] == -1) continue;
        if (static_cast<int32_t>(k) < row.ArgCount && row.Args[k] == arguments[k]) continue;
        // One number that misses the first argument still finds the command by any other.
        if (arguments.size() == 1) {
            for (int32_t j = 0; j < row.ArgCount; ++j)
                if (row.Args[size_t(j)] == arguments[0]) return true;
        }
        return false;
    }
    return true;
}

ViewList CommandView(WadRecord& wad, int32_t slot, int32_t type, const std::vector<int32_t>& arguments,
                     NumberBase base) {
    ViewList view{kAnimationHeader, {}};
    const SlotRange range = GetSlotRange(wad, slot);
    if (range.Count == 0) {
        view.Lines.push_back({"No, animations for current slot", 0});
        return view;
    }
    for (int32_t i = range.First; i <= range.Last(); ++i) {
        // Each matching command adds one line, so an animation with two matches is listed twice.
        const int32_t rows = DecodeAnimCommands(wad, i);
        int matches = 0;
        for (int32_t j = 0; j < rows; ++j)
            matches += CommandMatches(wad.Commands.Rows[size_t(j)], type, arguments);
        if (matches == 0) continue;
        // The line decodes again; every matching command lists the animation once.
        const std::string line = AnimationLine(wad, i, range.First, base);
        for (int m = 0; m < matches; ++m) view.Lines.push_back({line, i});
    }
    return view;
}

// Separators, ':' and control characters become '_', then each ".." becomes '_', searching again
// from the start: "a/../b" gives "a_.._b", then "a___b".
std::string SafeFileName(std::string_view name) {
    std::string safe;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        safe += (c == '/' || c == '\\' || c == ':' || u < 32 || u == 127) ? '_' : c;
    }
    for (size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..")) safe.replace(at, 2, "_");
    return safe;
}

// A view outside 0 to 8 gives an empty name. Otherwise the placeholders are filled and the main
// wad's bare name is put in front: view 4 with state 12 and wad "main" gives
// "main_StateId=12.txt".
std::string OutputListFileName(int view, const OutputNames& names) {
    static const char* const patterns[9] = {"Anim_%slot",
                                            "Moveables",
                                            "Slots",
                                            "MissingAnim_%slot",
                                            "StateId=%state",
                                            "Anim_%anim_present_%slot",
                                            "Mov_%slot_found",
                                            "AnimCommand_%command",
                                            "Compare_%wad1_%wad2"};
    if (view < 0 || view > 8) return {};
    std::string name = patterns[view];
    name = ReplaceText(name, "%slot", names.SlotName);
    name = ReplaceText(name, "%state", std::to_string(names.State));
    name = ReplaceText(name, "%anim", std::to_string(names.Animation));
    name = ReplaceText(name, "%wad1", GetBareFileName(names.MainWadPath));
    name = ReplaceText(name, "%wad2", GetBareFileName(names.SecondWadPath));
    name = ReplaceText(name, "%command", names.CommandName);
    return SafeFileName(GetBareFileName(names.MainWadPath) + "_" + name) + ".txt";
}

// The rule is 20 dashes longer than the header and stands above and below the lines. No line break
// follows the last rule.
std::string OutputListText(const ViewList& list) {
    const std::string rule(list.Header.size() + 20, '-');
    std::string text = list.Header + kCrLf + rule + kCrLf;
    for (const ViewLine& line : list.Lines) text += line.Text + kCrLf;
    return text + rule;
}

// Two absent animations match, and one absent and one present do not; both cases report only the
// presence columns. When both are present, differences add labels. Fewer than four differences
// list their labels; four or more give "NO MATCHING".
Comparison CompareAnimations(WadRecord& main, int32_t a, WadRecord& second, int32_t b) {
    const WadAnimation* A = AnimationAt(main, a);
    const WadAnimation* B = AnimationAt(second, b);
    const bool presentA = A && A->FrameSize != 0;
    const bool presentB = B && B->FrameSize != 0;
    Comparison result;
    const std::string start =
        std::string(presentA ? "Present" : "Missing") + "  " + (presentB ? "Present " : "Missing ");
    if (!presentA || !presentB) {
        result.Match = !presentA && !presentB;
        result.Text = start;
        return result;
    }
    int differences = 0;
    std::string labels;
    const auto differ = [&](bool different, const char* label) {
        if (!different) return;
        ++differences;
        labels += label;
    };
    if (A->StateId != B->StateId) differ(true, "StateId ");
    // Commands are compared only when their counts agree. The first differing type or argument
    // stops the scan with one label.
    if (A->NumAnimCommands != B->NumAnimCommands) {
        differ(true, "NAnimCMDs ");
    } else {
        const int32_t rowsA = DecodeAnimCommands(main, a);
        const int32_t rowsB = DecodeAnimCommands(second, b);
        for (int32_t j = 0; j < rowsA; ++j) {
            const AnimCommandRow& ra = main.Commands.Rows[size_t(j)];
            if (j >= rowsB || ra.CommandType != second.Commands.Rows[size_t(j)].CommandType) {
                differ(true, "AnimCommands ");
                break;
            }
            const AnimCommandRow& rb = second.Commands.Rows[size_t(j)];
            bool argDiffers = false;
            for (int32_t k = 0; k < ra.ArgCount; ++k)
                argDiffers = argDiffers || ra.Args[size_t(k)] != rb.Args[size_t(k)];
            if (argDiffers) {
                differ(true, "ArgOfAnimCMD ");
                break;
            }
        }
    }
    differ(A->NextAnim != B->NextAnim, "NextAnim ");
    // Frame spans are compared, not frame numbers, so 10 to 19 and 30 to 39 match.
    differ(A->FrameEnd - A->FrameStart != B->FrameEnd - B->FrameStart, "CountFrames ");
    differ(A->FrameRate != B->FrameRate, "FrameRate ");
    differ(A->Accel != B->Accel, "Accel ");
    differ(A->NumStateChanges != B->NumStateChanges, "NStateChanges ");
    differ(A->Speed != B->Speed, "Speed ");
    differ(A->SpeedSide != B->SpeedSide, "SpeedSide ");
    differ(A->AccelSide != B->AccelSide, "AccelSide ");
    if (differences == 0) {
        result.Match = true;
        result.Findings = "PERFECT MATCHING";
    } else {
        result.Findings = differences < 4 ? labels : "NO MATCHING";
    }
    result.Text = start + result.Findings;
    return result;
}

// Pairs the slots' animations by position up to the shorter count. lastCompared ends at the last
// main index paired and is left untouched when nothing pairs.
ViewList CompareSlotsView(WadRecord& main, int32_t slot, WadRecord& second, int32_t secondSlot,
                          NumberBase base, int32_t& lastCompared) {
    ViewList view{"Abs Anim  MainWad  SecWad  Differences", {}};
    const SlotRange r1 = GetSlotRange(main, slot);
    const SlotRange r2 = GetSlotRange(second, secondSlot);
    const int32_t n = std::min(r1.Count, r2.Count);
    for (int32_t i = 0; i < n; ++i) {
        const Comparison c = CompareAnimations(main, r1.First + i, second, r2.First + i);
        view.Lines.push_back(
            {NumberText(r1.First + i, 3, base) + "  " + NumberText(i, 3, base) + "  " + c.Text,
             r1.First + i});
        lastCompared = r1.First + i;
    }
    const char* rest = r2.Count < r1.Count ? "PRESENT  MISSING" : "MISSING  PRESENT";
    // The surplus lines number on from the main slot's first index even when the longer slot is
    // the second one, and carry item -1.
    for (int32_t i = 0; i < std::abs(r1.Count - r2.Count); ++i)
        view.Lines.push_back(
            {NumberText(r1.First + n + i, 3, base) + "  " + NumberText(n + i, 3, base) + "  " + rest, -1});
    return view;
}

std::string CompareText(WadRecord& main, int32_t animation, int32_t slot, WadRecord& second,
                        int32_t secondSlot, NumberBase base) {
    const SlotRange r1 = GetSlotRange(main, slot);
    const SlotRange r2 = GetSlotRange(second, secondSlot);
    // The position in the main slot picks the same position in the second slot. An index past the
    // second wad's table shows "MISSING".
    const int32_t b = animation - r1.First;
    const std::string rule(39, '-');
    std::string text = "Animation " + NumberText(b, 3, base) + " of wad: " + GetFileName(main.WadPath) +
                       kCrLf + rule + kCrLf + AnimationText(main, animation, r1.First, base) + kCrLf;
    text += "Animation " + NumberText(b, 3, base) + " of wad: " + GetFileName(second.WadPath) + kCrLf + rule +
            kCrLf + AnimationText(second, r2.First + b, r2.First, base) + kCrLf;
    return text;
}

namespace {

// The wads of the main wad's folder, with progress; `visit` gets each readable wad other than
// the main one, with its position in the folder list. The files are read ahead on worker threads
// in the form the comparisons need and taken here in folder order, so every message, line and
// progress step comes as if each file were read in its turn; `work` ends holding the last wad
// read, in the offsets form of the other views.
template <typename Visit>
void WalkFolder(const WadRecord& main, WadRecord& work, const WalkHooks& hooks, Visit visit) {
    long count = 0;
    const std::string folder = GetFileFolder(main.WadPath);
    const PathList files = ListFiles(folder, "*.wad", count);
    const std::string mainName = GetFileName(main.WadPath);
    const auto isMain = [&](const std::string& path) {
        return platform::EqualsNoCase(GetFileName(path), mainName);
    };
    std::vector<std::string> others;
    // Main is left out here and skipped the same way below, so each Next() lines up with files[k].
    for (const std::string& path : files)
        if (!isMain(path)) others.push_back(path);
    std::string lastRead;
    {
        // The block closes the read-ahead object before the last wad is read again below.
        WadReadAhead ahead(folder, std::move(others), WadForm::Comparison);
        for (long k = 0; k < count; ++k) {
            // One progress step per listed file, main included. The closing call passes 0.
            if (hooks.Progress) hooks.Progress(count, k + 1);
            platform::Ui().DoEvents();
            const std::string& path = files[size_t(k)];
            if (isMain(path)) continue;
            WadParse result = WadParse::Damaged;
            // Next() is taken before the parse result is reported, so a damaged file still uses up
            // its turn and the order stays aligned.
            WadRecord& wad = ahead.Next(result);
            if (!ReportWadParse(path, result)) continue;
            lastRead = path;
            visit(path, static_cast<int32_t>(k), wad);
        }
    }
    if (!lastRead.empty()) {
        WadRecord full;
        // A file changed since its turn leaves no record rather than another file's tables.
        if (ParseWadFile(lastRead, WadForm::Offsets, full) != WadParse::Ok) full = WadRecord{};
        // With no readable wad, `work` is left as it was.
        work = std::move(full);
    }
    if (hooks.Progress) hooks.Progress(count, 0);
}

} // namespace

ViewList SearchFolderView(WadRecord& main, int32_t animation, int32_t slot, int32_t secondSlot,
                          WadRecord& work, NumberBase base, const WalkHooks& hooks) {
    ViewList view{"Wad-File     ABS  Anim Differences", {}};
    // The searched animation's position in the main slot. The same position is looked for in each
    // other wad's `secondSlot`.
    const int32_t inSlot = animation - GetSlotRange(main, slot).First;
    WalkFolder(main, work, hooks, [&](const std::string& path, int32_t position, WadRecord& wad) {
        if (hooks.ShowSecondWad) hooks.ShowSecondWad(path);
        const std::string name = FixedWidthText(GetBareFileName(path), 11, ' ') + "  ";
        const SlotRange range = GetSlotRange(wad, secondSlot);
        if (range.Count == 0) {
            // A wad without the slot still gets a line. A slot too short, or an absent animation
            // at that position, gives none.
            view.Lines.push_back({name + "  -  " + "  -  " + "MISSING SLOT", position});
            return;
        }
        // A slot too short for the searched index has nothing to compare.
        if (inSlot < 0 || inSlot >= range.Count) return;
        const int32_t b = range.First + inSlot;
        if (wad.Animations[size_t(b)].FrameSize == 0) return;
        const Comparison c = CompareAnimations(main, animation, wad, b);
        view.Lines.push_back(
            {name + NumberText(b, 3, base) + "  " + NumberText(inSlot, 3, base) + "  " + c.Findings,
             position});
    });
    return view;
}

// Lists the path of each other wad holding a moveable for the slot; the main wad is never checked.
// No match gives one "NOT FOUND" line with item -1.
ViewList SlotInFolderView(const WadRecord& main, int32_t slot, std::string_view slotName, WadRecord& work,
                          const WalkHooks& hooks) {
    ViewList view{"Wad files with moveable: " + std::string(slotName), {}};
    WalkFolder(main, work, hooks, [&](const std::string& path, int32_t position, const WadRecord& wad) {
        if (FindMoveable(wad, slot)) view.Lines.push_back({path, position});
    });
    if (view.Lines.empty())
        view.Lines.push_back({"NOT FOUND in any wad files of folder: " + GetFileFolder(main.WadPath), -1});
    return view;
}

} // namespace tavrel
