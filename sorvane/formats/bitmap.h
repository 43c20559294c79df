#pragma once
// The pictures Sorvane works on: a plain block of 32-bit pixels in memory. A TGA map is
// decoded into one, the regridded map is built in another and written back from it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvane {

// Pixels are 0x00RRGGBB, rows from the top, no padding. A new or cleared picture is black.
class CBitmap {
  public:
    CBitmap() = default;
    CBitmap(int width, int height) { Resize(width, height); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Negative sizes count as 0. Every pixel becomes black.
    void Resize(int width, int height);
    void Clear();

    uint32_t Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
    void SetPixel(int x, int y, uint32_t rgb) { pixels_[Index(x, y)] = rgb; }
    uint32_t* Row(int y) { return pixels_.data() + Index(0, y); }
    const uint32_t* Row(int y) const { return pixels_.data() + Index(0, y); }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

    bool operator==(const CBitmap&) const = default;

  private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// Copies the w x h block at (sx, sy) of `src` to (dx, dy) of `dst` at the same size. Only the
// pixels that lie inside both pictures are copied; the rest of `dst` is left as it is.
void CopyBlock(const CBitmap& src, int sx, int sy, int w, int h, CBitmap& dst, int dx, int dy);

// Stretches the sw x sh block at (sx, sy) of `src` onto the dw x dh block at (dx, dy) of `dst`,
// never blending: the target pixel at offset (i, j) takes the source pixel at offset
// (floor(i * sw / dw), floor(j * sh / dh)), so pixels are repeated or dropped. Clipped like
// CopyBlock.
void StretchBlock(const CBitmap& src, int sx, int sy, int sw, int sh, CBitmap& dst, int dx, int dy, int dw,
                  int dh);

} // namespace sorvane
