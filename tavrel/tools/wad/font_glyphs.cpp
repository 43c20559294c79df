#include "tavrel/tools/wad/font_glyphs.h"

#include "platform/qt/qt_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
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

bool IsEdge(uint32_t colour) {
    return colour != kColourWhite && colour != kColourBlack;
}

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
    const auto bytes = SplitColourBytes(colour);
    // A sum of three bytes divided by 3 is never a half: plain rounding is exact.
    const uint32_t g = uint32_t(std::lround((bytes[0] + bytes[1] + bytes[2]) / 3.0));
    return g | g << 8 | g << 16;
}

bool MeasureGlyph(const QImage& picture, int32_t side, uint32_t background, GlyphBox& box, bool& touchesTop,
                  bool& empty) {
    touchesTop = false;
    empty = false;
    box = {0, 0, side - 1, side - 1};
    const int32_t n = std::min({side, int32_t(picture.width()), int32_t(picture.height())});
    auto columnHasInk = [&](int32_t x) {
        for (int32_t y = 0; y < n; ++y)
            if (ColourAt(picture, x, y) != background) return true;
        return false;
    };
    auto rowHasInk = [&](int32_t y) {
        for (int32_t x = 0; x < n; ++x)
            if (ColourAt(picture, x, y) != background) return true;
        return false;
    };
    int32_t left = 0;
    while (left < n && !columnHasInk(left)) ++left;
    if (left >= n) {
        empty = true;
        return false;
    }
    box.Left = left;
    int32_t right = n - 1;
    while (!columnHasInk(right)) --right;
    box.Right = right;
    int32_t top = 0;
    while (!rowHasInk(top)) ++top;
    box.Top = top;
    int32_t bottom = n - 1;
    while (!rowHasInk(bottom)) --bottom;
    if (bottom == side - 1) return false;
    box.Bottom = bottom;
    touchesTop = top == 0;
    return true;
}

void RemoveAntiAlias(QImage& picture, int32_t side, AntiAliasMode mode, const BorderSettings& borders) {
    const int32_t n = std::min({side, int32_t(picture.width()), int32_t(picture.height())});
    auto eachEdgePixel = [&](auto change) {
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                const uint32_t colour = ColourAt(picture, x, y);
                if (IsEdge(colour)) SetColour(picture, x, y, change(colour));
            }
    };
    eachEdgePixel([](uint32_t colour) { return GreyOfColour(colour); });
    switch (mode) {
    case AntiAliasMode::Keep:
        return;
    case AntiAliasMode::White:
        eachEdgePixel([](uint32_t) { return kColourWhite; });
        return;
    case AntiAliasMode::Black:
        eachEdgePixel([](uint32_t) { return uint32_t(0x010101); });
        return;
    case AntiAliasMode::Transparent:
    case AntiAliasMode::Border:
        eachEdgePixel([](uint32_t) { return kColourBlack; });
        break;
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
    const int32_t n = std::min({side, int32_t(picture.width()), int32_t(picture.height())});
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            if (ColourAt(picture, x, y) == kColourBlack) SetColour(picture, x, y, kColourMagenta);
}

QFont DefaultGlyphFont() {
    QFont font("DejaVu Sans");
    font.setPointSizeF(28);
    return font;
}

void DrawCharacter(QImage& picture, const QFont& font, int32_t code, int32_t x, int32_t y) {
    picture.fill(Qt::black);
    picture.setDotsPerMeterX(kDotsPerMeter);
    picture.setDotsPerMeterY(kDotsPerMeter);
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
