#include "tavrel/tools/wad/font_glyphs.h"

#include "platform/qt/qt_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <string>

namespace tavrel {

namespace {

// 96 dots per inch.
constexpr int kDotsPerMeter = 3780;

uint32_t ColourAt(const QImage& picture, int x, int y) {
    return ColourOfPixel(picture.pixel(x, y));
}

void SetColour(QImage& picture, int x, int y, uint32_t colour) {
    picture.setPixel(x, y, PixelOfColour(colour));
}

// The pictures are 32-bit RGB: whole rows are read and written as QRgb values.
void MakeRgb32(QImage& picture) {
    if (picture.format() != QImage::Format_RGB32) picture = picture.convertToFormat(QImage::Format_RGB32);
}

constexpr QRgb kRgbMask = 0xFFFFFF;

// One side of the border: along each line (a column or a row, `lines` of them), walk `side`
// steps in one direction; where a white pixel follows a black one, the pixel one step back
// takes the border (or shade) colour and, for a double border, the one two steps back the
// border colour. `at(line, step)` gives the pixel's coordinates.
template <typename At>
void DrawBorderSide(QImage& picture, int32_t side, const BorderSettings& borders, At at) {
    for (int32_t line = 0; line < side; ++line) {
        bool have1 = false, have2 = false;
        uint32_t p1 = 0, p2 = 0;
        for (int32_t step = 0; step < side; ++step) {
            const QPoint here = at(line, step);
            const uint32_t colour = ColourAt(picture, here.x(), here.y());
            if (colour == kColourWhite && have1 && p1 == kColourBlack) {
                const QPoint back1 = at(line, step - 1);
                if (borders.Double) {
                    SetColour(picture, back1.x(), back1.y(), borders.ShadeColour);
                    if (have2 && p2 != kColourWhite) {
                        const QPoint back2 = at(line, step - 2);
                        SetColour(picture, back2.x(), back2.y(), borders.BorderColour);
                    }
                } else {
                    SetColour(picture, back1.x(), back1.y(), borders.BorderColour);
                }
            }
            p2 = p1;
            have2 = have1;
            p1 = colour;
            have1 = true;
        }
    }
}

} // namespace

uint32_t ColourOfPixel(QRgb pixel) {
    return uint32_t(qRed(pixel)) | uint32_t(qGreen(pixel)) << 8 | uint32_t(qBlue(pixel)) << 16;
}

QRgb PixelOfColour(uint32_t colour) {
    return qRgb(int(colour & 0xff), int(colour >> 8 & 0xff), int(colour >> 16 & 0xff));
}

std::array<uint8_t, 3> SplitColourBytes(uint32_t colour) {
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

uint32_t MiddleTone(uint32_t a, uint32_t b) {
    const auto x = SplitColourBytes(a);
    const auto y = SplitColourBytes(b);
    uint32_t result = 0;
    for (int i = 0; i < 3; ++i) result = result << 8 | uint32_t((x[size_t(i)] + y[size_t(i)]) / 2);
    return result;
}

uint32_t GreyOfColour(uint32_t colour) {
    // A third of a whole number is never a half: adding 1 before the whole division rounds it.
    const uint32_t g = ((colour & 0xff) + (colour >> 8 & 0xff) + (colour >> 16 & 0xff) + 1) / 3;
    return g | g << 8 | g << 16;
}

bool MeasureGlyph(const QImage& picture, int32_t side, uint32_t background, GlyphBox& box, bool& touchesTop,
                  bool& empty) {
    touchesTop = false;
    empty = false;
    box = {0, 0, side - 1, side - 1};
    const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int32_t n = std::min({side, int32_t(rgb.width()), int32_t(rgb.height())});
    const QRgb paper = PixelOfColour(background) & kRgbMask;
    // The first and last columns and rows with ink, in one pass.
    int32_t left = n, right = -1, top = -1, bottom = -1;
    for (int32_t y = 0; y < n; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < n; ++x)
            if ((line[x] & kRgbMask) != paper) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) {
        empty = true;
        return false;
    }
    box.Left = left;
    box.Right = right;
    box.Top = top;
    if (bottom == side - 1) return false;
    box.Bottom = bottom;
    touchesTop = top == 0;
    return true;
}

void RemoveAntiAlias(QImage& picture, int32_t side, AntiAliasMode mode, const BorderSettings& borders) {
    MakeRgb32(picture);
    const int32_t n = std::min({side, int32_t(picture.width()), int32_t(picture.height())});
    // The grey pass and the mode's replacement of the edge pixels in one pass: every pixel
    // neither white nor black ends as its grey, or as the mode's colour.
    const bool keepGrey = mode == AntiAliasMode::Keep;
    const QRgb replacement = PixelOfColour(mode == AntiAliasMode::White   ? kColourWhite
                                           : mode == AntiAliasMode::Black ? 0x010101u
                                                                          : kColourBlack);
    for (int32_t y = 0; y < n; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int32_t x = 0; x < n; ++x) {
            const QRgb rgb = line[x] & kRgbMask;
            if (rgb == kRgbMask || rgb == 0) continue;
            // A grey that rounds to white or black is no edge pixel for the mode.
            const uint32_t grey = GreyOfColour(ColourOfPixel(rgb));
            line[x] = keepGrey || grey == kColourWhite || grey == kColourBlack ? PixelOfColour(grey) : replacement;
        }
    }
    if (mode != AntiAliasMode::Border) return;
    if (borders.Top) DrawBorderSide(picture, n, borders, [](int32_t x, int32_t y) { return QPoint(x, y); });
    if (borders.Bottom)
        DrawBorderSide(picture, n, borders, [n](int32_t x, int32_t step) { return QPoint(x, n - 1 - step); });
    if (borders.Left) DrawBorderSide(picture, n, borders, [](int32_t y, int32_t x) { return QPoint(x, y); });
    if (borders.Right)
        DrawBorderSide(picture, n, borders, [n](int32_t y, int32_t step) { return QPoint(n - 1 - step, y); });
}

void MakeBlackTransparent(QImage& picture, int32_t side) {
    MakeRgb32(picture);
    const int32_t n = std::min({side, int32_t(picture.width()), int32_t(picture.height())});
    const QRgb magenta = PixelOfColour(kColourMagenta);
    for (int32_t y = 0; y < n; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int32_t x = 0; x < n; ++x)
            if ((line[x] & kRgbMask) == 0) line[x] = magenta;
    }
}

QFont DefaultGlyphFont() {
    QFont font("DejaVu Sans");
    font.setPointSizeF(28);
    return font;
}

void DrawCharacter(QImage& picture, const QFont& font, int32_t code, int32_t x, int32_t y) {
    picture.fill(Qt::black);
    if (picture.dotsPerMeterX() != kDotsPerMeter || picture.dotsPerMeterY() != kDotsPerMeter) {
        picture.setDotsPerMeterX(kDotsPerMeter);
        picture.setDotsPerMeterY(kDotsPerMeter);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont drawn = font;
    drawn.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(drawn);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(drawn, &picture);
    const std::string character(1, char(code & 0xff));
    painter.drawText(QPointF(x, y + metrics.ascent()), platform::ToQString(character));
}

} // namespace tavrel
