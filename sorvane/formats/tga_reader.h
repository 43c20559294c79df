#pragma once
// Reads TGA texture maps: 8 bits a pixel with a colour map (or greyscale), 16, 24 and 32 bits a
// pixel, uncompressed or run-length encoded, rows bottom-up or top-down. The picture is decoded
// into a CBitmap, which DrawTGA puts into a target picture.
#include "sorvane/formats/bitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;
};

constexpr size_t kTgaHeaderSize = 18;
// A map 256 pixels wide of any height a TGA header can give fits; no header can make us
// allocate more.
constexpr int64_t kMaxTgaPixels = int64_t{1} << 24;

class LoadTGA {
  public:
    // The screen's twips per pixel (96 pixels an inch).
    static constexpr int kTwipsPerPixel = 15;

    // Reads the file (opened for reading only) and decodes it. False, with a reason, when the
    // file cannot be read or holds no picture we can decode; an earlier picture is then kept.
    bool Load(std::string_view fileName, std::string& error);
    bool LoadFromBytes(std::string_view bytes, std::string& error);

    // Puts the picture into `target`: cleared to black, sized to the picture with Autoscale,
    // then the whole picture stretched onto it.
    void DrawTGA(CBitmap& target) const;

    // Pixels with ScaleMode 0, twips with ScaleMode 1, else 0.
    int TGAWidth() const { return ScaledSize(header_.width); }
    int TGAHeight() const { return ScaledSize(header_.height); }
    int ScaleMode() const { return scaleMode_; }
    // Any positive mode is kept as 1 (twips).
    void SetScaleMode(int mode) { scaleMode_ = mode > 0 ? 1 : mode; }
    bool Autoscale() const { return autoscale_; }
    void SetAutoscale(bool on) { autoscale_ = on; }

    const TgaHeader& Header() const { return header_; }
    bool Compressed() const { return header_.imageType == 9 || header_.imageType == 10; }
    int Bpp() const { return header_.pixelDepth; }
    bool IsTGA() const;
    // The picture of the last successful load; nullptr before one.
    const CBitmap* Bitmap() const { return bitmap_ ? &*bitmap_ : nullptr; }

  private:
    int ScaledSize(int pixels) const;

    TgaHeader header_;
    std::optional<CBitmap> bitmap_;
    int scaleMode_ = 1;
    bool autoscale_ = true;
};

// Decodes TGA bytes without keeping any state; false with a reason as LoadTGA::Load.
bool DecodeTGA(std::string_view bytes, TgaHeader& header, CBitmap& picture, std::string& error);

} // namespace sorvane
