/*
 * Keeps a bitmap as rows of 32-bit pixels and copies or stretches rectangles between bitmaps by
 * picking the nearest source pixel. CopyBlock is StretchBlock with equal source and target sizes.
 */
#include "sorvane/formats/bitmap.h"

#include <algorithm>

namespace sorvane {

void CBitmap::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // A zero side zeroes both, so no bitmap keeps one side zero and the other not.
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

void CBitmap::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
}

namespace {

bool Inside(const CBitmap& b, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < b.Width() && y < b.Height();
}

} // namespace

void CopyBlock(const CBitmap& src, int sx, int sy, int w, int h, CBitmap& dst, int dx, int dy) {
    StretchBlock(src, sx, sy, w, h, dst, dx, dy, w, h);
}

void StretchBlock(const CBitmap& src, int sx, int sy, int sw, int sh, CBitmap& dst, int dx, int dy, int dw,
                  int dh) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || src.Empty() || dst.Empty()) return;
    // Only the target rows and columns inside `dst` are visited; 64-bit arithmetic keeps
    // large offsets from overflowing.
    const int64_t iFirst = std::max<int64_t>(0, -static_cast<int64_t>(dx));
    const int64_t iLast = std::min<int64_t>(dw, static_cast<int64_t>(dst.Width()) - dx);
    const int64_t jFirst = std::max<int64_t>(0, -static_cast<int64_t>(dy));
    const int64_t jLast = std::min<int64_t>(dh, static_cast<int64_t>(dst.Height()) - dy);
    for (int64_t j = jFirst; j < jLast; ++j) {
        // The source row is truncated: with sh 64 and dh 128, j 3 gives 3*64/128 = 1, so each
        // source row fills two target rows.
        const int64_t y = sy + j * sh / dh;
        if (y < 0 || y >= src.Height()) continue;
        const uint32_t* from = src.Row(static_cast<int>(y));
        uint32_t* to = dst.Row(static_cast<int>(dy + j));
        for (int64_t i = iFirst; i < iLast; ++i) {
            const int64_t x = sx + i * sw / dw;
            // Samples falling outside `src` are skipped, leaving that target pixel unchanged.
            if (Inside(src, x, y)) to[dx + i] = from[x];
        }
    }
}

} // namespace sorvane
