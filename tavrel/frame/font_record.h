#pragma once
// The font's formatting block (what the engine knows of each character of the FONT_GRAPHICS
// slot) and the font editor's border settings. Plain data, held once in the program state.
#include <array>
#include <cstdint>

namespace tavrel {

// Type flags of a character, as words (the high byte of the type word).
inline constexpr uint16_t kFontGraphic = 0x0100;
inline constexpr uint16_t kFontRedirect = 0x0200;
inline constexpr uint16_t kFontSpace = 0x0400;
inline constexpr uint16_t kFontCommand = 0x0800;
inline constexpr uint16_t kFontIgnore = 0x1000;
inline constexpr uint16_t kFontBinary = 0x2000;

struct FontCharRecord {
    uint16_t Type = 0; // low byte: the redirect code; high byte: the type flags
    int16_t Texture = 0;
    uint8_t CellX = 0;
    uint8_t CellY = 0;
    uint8_t OffsetX = 0;
    uint8_t OffsetY = 0;
    int16_t BaseY = 0;
    uint8_t SizeX = 0;
    uint8_t SizeY = 0;
    uint8_t TypeByte() const { return uint8_t(Type >> 8); }
    uint8_t RedirectCode() const { return uint8_t(Type & 0xff); }
    bool operator==(const FontCharRecord&) const = default;
};

inline constexpr int32_t kFontRecordCount = 257;
inline constexpr int32_t kFontRecordBytes = 12;
inline constexpr int32_t kFontHeaderBytes = 14;

struct FontFormatting {
    uint8_t Checksum = 0;
    int16_t PageCount = 0;
    uint16_t Layout = 0; // bits 0-3 layout code, bits 4-7 size code
    uint16_t Reserved = 0;
    uint16_t Flags = 0; // bit 0: no shade colour for Graphic characters
    int32_t CurrentTexture = 0;
    int32_t CurrentCharacter = 0;
    uint8_t CellSize = 0;
    int32_t CharacterCount = 0;
    std::array<FontCharRecord, kFontRecordCount> Records{};
};

// Colours are RGB with red in the low byte.
struct BorderSettings {
    bool Left = true;
    bool Right = true;
    bool Top = true;
    bool Bottom = true;
    bool Shade = false;
    bool Double = false;
    uint32_t BorderColour = 0x010101;
    uint32_t ShadeColour = 0;
};

} // namespace tavrel
