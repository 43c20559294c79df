#pragma once
// A font swd as the font editor reads it: the font textures of SwdBuilder::Font() with a
// formatting block in the first texture's top-left cell, and the block that the program ships.
#include "platform/atomic_file.h"
#include "tavrel/tools/wad/font_block.h"
#include "tests/tavrel/tools/wad/swd_builder.h"

#include <gtest/gtest.h>
#include <string>

namespace wad_testing {

// The formatting block of the program folder (setfont.bin), as the build places it.
inline std::string ShippedBlock() {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin", bytes));
    return bytes;
}

inline tavrel::FontFormatting ParsedShipped() {
    tavrel::FontFormatting f;
    std::string error;
    EXPECT_TRUE(tavrel::ParseFontFormatting(ShippedBlock(), f, error)) << error;
    return f;
}

// A font swd whose first font texture (page 1 at 0, 0) holds `block` in its top-left cell.
inline std::string FontSwd(const tavrel::FontFormatting& block) {
    SwdBuilder b = SwdBuilder::Font();
    std::string bytes = tavrel::SerializeFontFormatting(block);
    const int side = block.CellSize;
    bytes.resize(size_t(side) * side * 3);
    for (int r = 0; r < side; ++r)
        b.Pages.replace(size_t(tavrel::kSwdPageBytes + r * 768), size_t(side) * 3,
                        bytes.substr(size_t(r) * side * 3, size_t(side) * 3));
    return b.Build();
}

} // namespace wad_testing
