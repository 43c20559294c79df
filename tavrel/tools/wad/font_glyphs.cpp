#include "tavrel/tools/wad/font_glyphs.h"

#include "platform/text_codec.h"
#include "tavrel/tools/wad/pixel_pass.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tavrel {

namespace {

// 96 dots per inch.
constexpr int kDotsPerMeter = 3780;

constexpr QRgb kRgbMask = 0xFFFFFF;

// The pictures are 32-bit RGB: whole rows are read and written as QRgb values.
void MakeRgb32(QImage& picture) {
    if (picture.format() != QImage::Format_RGB32) picture = picture.convertToFormat(QImage::Format_RGB32);
}

// Runs of pixels are worked in blocks of this many without a branch inside, which the compiler
// turns into vector code; an import runs these passes over every character several times.
constexpr int32_t kBlock = 8;

// Whether an RGB value is neither black nor white.
constexpr bool IsEdge(QRgb rgb) {
    return rgb - 1u < kRgbMask - 1u;
}

// The top-left n x n square of a picture as runs of pixels that follow one another in memory:
// one run of n * n pixels when the picture is n pixels wide, else one run a row. Few long runs
// keep the passes fast between two drawings of a character, when little of them is left in the
// processor's caches and branch predictors.
struct PixelRuns {
    qsizetype stride; // pixels from the start of one run to the next
    int32_t count;
    int32_t length;
};

PixelRuns RunsOf(const QImage& picture, int32_t n) {
    const qsizetype row = picture.bytesPerLine() / qsizetype(sizeof(QRgb));
    if (picture.width() == n && row == n) return {0, 1, n * n};
    return {row, n, n};
}

// Replaces each of the first n pixels of the run by f of itself.
template <typename F>
void MapRun(QRgb* line, int32_t n, F f) {
    int32_t x = 0;
    for (; x + kBlock <= n; x += kBlock)
        for (int32_t k = 0; k < kBlock; ++k) line[x + k] = f(line[x + k]);
    for (; x < n; ++x) line[x] = f(line[x]);
}

// Whether any of the first n pixels of the run has another RGB value than `paper`.
bool AnyInk(const QRgb* line, int32_t n, QRgb paper) {
    QRgb differs = 0;
    int32_t x = 0;
    for (; x + kBlock <= n; x += kBlock)
        for (int32_t k = 0; k < kBlock; ++k) differs |= line[x + k] ^ paper;
    for (; x < n; ++x) differs |= line[x] ^ paper;
    return (differs & kRgbMask) != 0;
}

// ORs the differences from `paper` of the row's first n pixels into the columns' marks.
void MarkInkColumns(const QRgb* __restrict line, int32_t n, QRgb paper, QRgb* __restrict inkOfColumn) {
    int32_t x = 0;
    for (; x + kBlock <= n; x += kBlock)
        for (int32_t k = 0; k < kBlock; ++k) inkOfColumn[x + k] |= (line[x + k] ^ paper) & kRgbMask;
    for (; x < n; ++x) inkOfColumn[x] |= (line[x] ^ paper) & kRgbMask;
}

// Whether each of the first n pixels of the run is an opaque grey (black and white included),
// which the grey pass leaves as it is. Anti-aliased white text on black has only such pixels.
bool AllGrey(const QRgb* line, int32_t n) {
    const auto notGrey = [](QRgb pixel) { return ((pixel ^ pixel >> 8) & 0xFFFF) | (~pixel & 0xFF000000u); };
    QRgb found = 0;
    int32_t x = 0;
    for (; x + kBlock <= n; x += kBlock)
        for (int32_t k = 0; k < kBlock; ++k) found |= notGrey(line[x + k]);
    for (; x < n; ++x) found |= notGrey(line[x]);
    return found == 0;
}

// Whether any of the first n pixels of the run is neither black nor white.
bool AnyEdge(const QRgb* line, int32_t n) {
    QRgb found = 0;
    int32_t x = 0;
    for (; x + kBlock <= n; x += kBlock)
        for (int32_t k = 0; k < kBlock; ++k) found |= QRgb(IsEdge(line[x + k] & kRgbMask));
    for (; x < n; ++x) found |= QRgb(IsEdge(line[x] & kRgbMask));
    return found != 0;
}

// A grey is the mean of the three bytes of a colour or pixel, rounded; their order does not
// matter.
constexpr QRgb ByteSum(QRgb rgb) {
    return (rgb & 0xff) + (rgb >> 8 & 0xff) + (rgb >> 16 & 0xff);
}
constexpr QRgb GreyOfSum(QRgb sum) {
    // A third of a whole number is never a half: adding 1 before the whole division rounds it.
    return (sum + 1) / 3;
}

// One side of the border: along each line (a column or a row, `side` of them), walk `side`
// steps from `first` (the start of line 0), `lineStep` pixels from one line to the next and
// `step` pixels from one position to the next; where a white pixel follows a black one, the
// pixel one step back takes the border (or shade) colour and, for a double border, the one two
// steps back the border colour.
void DrawBorderSide(QRgb* first, ptrdiff_t lineStep, ptrdiff_t step, int32_t side, const BorderSettings& borders) {
    const QRgb border = PixelOfColour(borders.BorderColour);
    const QRgb shade = PixelOfColour(borders.ShadeColour);
    for (int32_t line = 0; line < side; ++line) {
        bool have1 = false, have2 = false;
        QRgb p1 = 0, p2 = 0;
        for (int32_t i = 0; i < side; ++i) {
            QRgb* at = first + line * lineStep + i * step;
            const QRgb colour = *at & kRgbMask;
            if (colour == kRgbMask && have1 && p1 == 0) {
                if (borders.Double) {
                    at[-step] = shade;
                    if (have2 && p2 != kRgbMask) at[-2 * step] = border;
                } else {
                    at[-step] = border;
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
    const uint32_t g = GreyOfSum(ByteSum(colour));
    return g | g << 8 | g << 16;
}

bool MeasureGlyph(const QImage& picture, int32_t side, uint32_t background, GlyphBox& box, bool& touchesTop,
                  bool& empty) {
    BeginPixelPass();
    touchesTop = false;
    empty = false;
    box = {0, 0, side - 1, side - 1};
    const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int32_t n = std::min({side, int32_t(rgb.width()), int32_t(rgb.height())});
    const QRgb paper = PixelOfColour(background) & kRgbMask;
    // The first and last rows with ink are looked for from each end; the columns of the rows
    // between are marked with no branch per pixel.
    const auto row = [&rgb](int32_t y) { return reinterpret_cast<const QRgb*>(rgb.constScanLine(y)); };
    int32_t top = 0;
    while (top < n && !AnyInk(row(top), n, paper)) ++top;
    if (top >= n) {
        empty = true;
        return false;
    }
    int32_t bottom = n - 1;
    while (!AnyInk(row(bottom), n, paper)) --bottom;
    std::vector<QRgb> inkOfColumn(size_t(n), 0);
    for (int32_t y = top; y <= bottom; ++y) MarkInkColumns(row(y), n, paper, inkOfColumn.data());
    int32_t left = 0, right = n - 1;
    while (inkOfColumn[size_t(left)] == 0) ++left;
    while (inkOfColumn[size_t(right)] == 0) --right;
    box.Left = left;
    box.Right = right;
    box.Top = top;
    if (bottom == side - 1) return false;
    box.Bottom = bottom;
    touchesTop = top == 0;
    return true;
}

void RemoveAntiAlias(QImage& picture, int32_t side, AntiAliasMode mode, const BorderSettings& borders) {
    BeginPixelPass();
    MakeRgb32(picture);
    const int32_t n = std::min({side, int32_t(picture.width()), int32_t(picture.height())});
    if (n < 1) return;
    // The grey pass and the mode's replacement of the edge pixels in one pass: every pixel
    // neither white nor black ends as its grey, or as the mode's colour.
    const bool keepGrey = mode == AntiAliasMode::Keep;
    const QRgb replacement = PixelOfColour(mode == AntiAliasMode::White   ? kColourWhite
                                           : mode == AntiAliasMode::Black ? 0x010101u
                                                                          : kColourBlack);
    const auto clean = [keepGrey, replacement](QRgb pixel) {
        const QRgb rgb = pixel & kRgbMask;
        if (!IsEdge(rgb)) return pixel;
        const uint32_t g = GreyOfSum(ByteSum(rgb));
        // A grey that rounds to white or black is no edge pixel for the mode.
        return keepGrey || g == 0 || g == 0xff ? 0xFF000000u | g * 0x010101u : replacement;
    };
    // An opaque grey is its own grey, and one of 1 to 254 is an edge pixel for the mode: runs of
    // such pixels (anti-aliased white text gives no others) need no sums, and runs of black and
    // white no change at all.
    const auto cleanGrey = [replacement](QRgb pixel) { return IsEdge(pixel & kRgbMask) ? replacement : pixel; };
    // The pixels are read first: writable ones are taken only for a run that changes, since
    // taking them makes the picture's next drawing slower.
    const PixelRuns runs = RunsOf(picture, n);
    const auto* read = reinterpret_cast<const QRgb*>(picture.constBits());
    QRgb* write = nullptr;
    for (int32_t r = 0; r < runs.count; ++r) {
        const QRgb* run = read + r * runs.stride;
        const bool grey = AllGrey(run, runs.length);
        if (grey && (keepGrey || !AnyEdge(run, runs.length))) continue;
        if (!write) write = reinterpret_cast<QRgb*>(picture.bits());
        QRgb* line = write + r * runs.stride;
        if (grey) MapRun(line, runs.length, cleanGrey);
        else
            for (int32_t x = 0; x < runs.length; ++x) line[x] = clean(line[x]);
    }
    if (mode != AntiAliasMode::Border) return;
    auto* origin = reinterpret_cast<QRgb*>(picture.bits());
    const ptrdiff_t row = picture.bytesPerLine() / ptrdiff_t(sizeof(QRgb));
    const ptrdiff_t last = n - 1;
    // Top walks each column down, bottom up; left walks each row rightwards, right leftwards.
    if (borders.Top) DrawBorderSide(origin, 1, row, n, borders);
    if (borders.Bottom) DrawBorderSide(origin + last * row, 1, -row, n, borders);
    if (borders.Left) DrawBorderSide(origin, row, 1, n, borders);
    if (borders.Right) DrawBorderSide(origin + last, row, -1, n, borders);
}

void MakeBlackTransparent(QImage& picture, int32_t side) {
    BeginPixelPass();
    MakeRgb32(picture);
    const int32_t n = std::min({side, int32_t(picture.width()), int32_t(picture.height())});
    const QRgb magenta = PixelOfColour(kColourMagenta);
    const PixelRuns runs = RunsOf(picture, n);
    auto* pixels = reinterpret_cast<QRgb*>(picture.bits());
    for (int32_t r = 0; r < runs.count; ++r)
        MapRun(pixels + r * runs.stride, runs.length,
               [magenta](QRgb pixel) { return (pixel & kRgbMask) == 0 ? magenta : pixel; });
}

QFont DefaultGlyphFont() {
    QFont font("DejaVu Sans");
    font.setPointSizeF(28);
    return font;
}

GlyphFont::GlyphFont(const QFont& font) : font_(font) {
    font_.setStyleStrategy(QFont::PreferAntialias);
    QImage reference(1, 1, QImage::Format_RGB32);
    reference.setDotsPerMeterX(kDotsPerMeter);
    reference.setDotsPerMeterY(kDotsPerMeter);
    ascent_ = QFontMetrics(font_, &reference).ascent();
}

QString GlyphFont::Text(int32_t code) {
    return QString(QChar(char16_t(platform::Cp1252ToUnicode(uint8_t(code & 0xff)))));
}

void GlyphFont::Draw(QImage& picture, int32_t code, int32_t x, int32_t y) const {
    picture.fill(Qt::black);
    if (picture.dotsPerMeterX() != kDotsPerMeter || picture.dotsPerMeterY() != kDotsPerMeter) {
        picture.setDotsPerMeterX(kDotsPerMeter);
        picture.setDotsPerMeterY(kDotsPerMeter);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(x, y + ascent_), Text(code));
}

} // namespace tavrel
