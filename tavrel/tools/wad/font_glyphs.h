#pragma once
// The pixel work of the font editor's glyph import on the character picture (a square of cell
// size pixels, white ink on black): colour helpers, the ink measurement, the anti-alias
// cleaning with its optional border, the black-to-transparent pass and the drawing of one
// character in a font. Colours are RGB values with red in the low byte.
#include "tavrel/frame/font_record.h"

#include <QFont>
#include <QImage>

#include <array>
#include <cstdint>

namespace tavrel {

inline constexpr uint32_t kColourWhite = 0xFFFFFF;
inline constexpr uint32_t kColourBlack = 0x000000;
inline constexpr uint32_t kColourMagenta = 0xFF00FF; // the game's transparent colour

// Colour value of a pixel and pixel of a colour value.
uint32_t ColourOfPixel(QRgb pixel);
QRgb PixelOfColour(uint32_t colour);

// The colour's three bytes as its six hexadecimal digits give them, the first pair first
// (blue, green, red).
std::array<uint8_t, 3> SplitColourBytes(uint32_t colour);
// Byte by byte the halves of the sums, rounded down.
uint32_t MiddleTone(uint32_t a, uint32_t b);
// The grey of the colour's mean, rounded to the nearest.
uint32_t GreyOfColour(uint32_t colour);

struct GlyphBox {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// Measures the ink (pixels of another colour than `background`) in the top-left square of
// `side` pixels. False when there is none (`empty` set) or when it reaches the bottom row (the
// box then holds left, right and top, bottom side - 1). `touchesTop` tells whether it begins on
// the top row.
bool MeasureGlyph(const QImage& picture, int32_t side, uint32_t background, GlyphBox& box, bool& touchesTop,
                  bool& empty);

// What becomes of the grey edge pixels that remain after the grey pass.
enum class AntiAliasMode { Keep, Black, White, Transparent, Border };

// Turns every pixel neither white nor black into its grey, then applies the mode: near-black
// RGB(1, 1, 1) that stays visible, white, black (transparent later), or black followed by the
// border of `borders` on the sides that are on (top, bottom, left, right, in this order).
void RemoveAntiAlias(QImage& picture, int32_t side, AntiAliasMode mode, const BorderSettings& borders);

// Pure black pixels of the square become magenta.
void MakeBlackTransparent(QImage& picture, int32_t side);

// The font an import uses before any font was chosen.
QFont DefaultGlyphFont();

// A font made ready once for drawing single characters anti-aliased at 96 dots per inch: an
// import draws hundreds of them, and the font's engine and ascent are looked up only here.
class GlyphFont {
  public:
    explicit GlyphFont(const QFont& font = DefaultGlyphFont());
    // Clears the picture to black and draws the character of the ANSI code in white with the
    // top-left corner of its text box at (x, y).
    void Draw(QImage& picture, int32_t code, int32_t x, int32_t y) const;
    // What Draw paints with: the font, the distance from the top of the text box to the
    // baseline, and the text of a code.
    const QFont& Font() const { return font_; }
    int Ascent() const { return ascent_; }
    static QString Text(int32_t code);

  private:
    QFont font_;
    int ascent_ = 0;
};

} // namespace tavrel
