// Takes the font formatting block out of the font slot of a swd file made of arbitrary bytes, as
// the font editor does when a swd is chosen. A block taken out must be one that reads, and once
// stored back and taken out again it must come back the same.
#include "fuzz/tavrel_support.h"
#include "tavrel/tools/wad/font_block.h"
#include "tavrel/tools/wad/font_formatting.h"
#include "tavrel/tools/wad/swd_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::SharedTavrelFolders();
    fuzz_support::ForgetLastInput();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::TavrelState& state = tavrel::State();
    if (tavrel::ParseSwd(bytes, state.Swd) != tavrel::SwdParse::Ok) return 0;
    if (!tavrel::CheckFontSlot(state.Swd, "fuzz.swd").empty()) return 0;
    state.Font = tavrel::FontFormatting{};
    state.Font.CellSize = 42;
    if (!tavrel::LoadSpriteFormatting()) return 0;
    const std::string first = tavrel::SerializeFontFormatting(state.Font);
    const std::string work = tavrel::FontWriteWorkPath();
    if (!tavrel::WriteFontFormatting(work) || !tavrel::SaveSpriteFormatting(work)) __builtin_trap();
    if (!tavrel::LoadSpriteFormatting() || tavrel::SerializeFontFormatting(state.Font) != first) __builtin_trap();
    return 0;
}
