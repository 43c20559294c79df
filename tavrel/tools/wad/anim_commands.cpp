/*
 * Decodes the command words of one animation into rows of the record's single command table, and
 * names command types. DecodeAnimCommands starts at the animation's AnimCommandsIndex and reads
 * one type word followed by the argument words that type takes. Every call overwrites
 * wad.Commands, so a caller must use the rows before it decodes another animation of the same
 * record.
 */
#include "tavrel/tools/wad/anim_commands.h"

#include "platform/ui_services.h"
#include "tavrel/frame/name_tables.h"

namespace tavrel {

namespace {

// Argument words of the known types 1 to 7.
constexpr int kArgumentWords[8] = {0, 3, 2, 0, 0, 2, 2, 3};

} // namespace

std::string AnimCommandName(int32_t type) {
    // Type 0 and negative types always get the "Unknown" text, even if the name table has an entry
    // at index 0.
    if (type >= 1 && type < static_cast<int32_t>(AnimCommandNames.size()))
        return std::string(AnimCommandNames[static_cast<size_t>(type)]);
    return "Unknown(" + std::to_string(type) + ")";
}

int32_t DecodeAnimCommands(WadRecord& wad, int32_t animation) {
    AnimCommandTable& table = wad.Commands;
    // The table is emptied first, so a bad index or an early break leaves only the rows filled so
    // far.
    table.Count = 0;
    if (animation < 0 || animation >= static_cast<int32_t>(wad.Animations.size())) return 0;
    const WadAnimation& anim = wad.Animations[static_cast<size_t>(animation)];
    const int32_t commands = anim.NumAnimCommands;
    const auto words = static_cast<int32_t>(wad.CommandWords.size());
    int32_t w = anim.AnimCommandsIndex;
    int32_t filled = 0;
    // Stops after NumAnimCommands commands or once every table row is used, whichever comes first.
    for (int32_t j = 0; j < commands && filled < kAnimCommandRows; ++j) {
        if (w < 0 || w >= words) break;
        const int32_t type = wad.CommandWords[static_cast<size_t>(w)];
        int n = 0;
        int32_t base = 0;
        if (type >= 1 && type <= 7) {
            n = kArgumentWords[type];
            if (type >= 5) base = anim.FrameStart;
        } else if (platform::Ui().Message("Error: found unknown AnimCommand (" + std::to_string(type) +
                                              ") in animation " + std::to_string(animation),
                                          platform::MsgButtons::OkCancel) == platform::MsgResult::Cancel) {
            table.Count = 0;
            return 0;
        }
        // A command cut off by the end of the words is damage: the rows before it stand.
        if (w + 1 + n > words) break;
        AnimCommandRow& row = table.Rows[static_cast<size_t>(filled)];
        row = AnimCommandRow{};
        row.CommandType = type;
        // Command words are 2 bytes each from CommandsOffset: offset 1000 and word 7 give 1014,
        // the type word's place in the file.
        row.FileOffset = wad.CommandsOffset + 2 * w;
        ++w;
        for (int k = 0; k < n; ++k, ++w) {
            int32_t value = wad.CommandWords[static_cast<size_t>(w)];
            // The first argument of types 5 to 7 is counted from FrameStart and wraps to 16 bits:
            // word 120 with FrameStart 100 stores 20.
            if (k == 0) value = static_cast<int16_t>(value - base);
            row.Args[static_cast<size_t>(k)] = static_cast<int16_t>(value);
            ++row.ArgCount;
        }
        table.Count = ++filled;
    }
    return filled;
}

} // namespace tavrel
