#pragma once
// Builders for the files Sorvane reads: TGA pictures, and level-editor projects with a
// tail-info table (tests/shared/project_fixtures.h).
#include "platform/binary_io.h"
#include "sorvane/formats/bitmap.h"
#include "tests/shared/project_fixtures.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane_test {

struct TgaShape {
    uint8_t imageType = 2;
    uint8_t depth = 24;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t descriptor = 0;
    std::string id;           // ID field
    uint16_t mapLength = 0;   // colour-map entries
    uint8_t mapEntrySize = 0; // bits
    std::string colorMap;     // its bytes
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
};

inline std::string TgaBytes(const TgaShape& s, std::string_view pixelData) {
    platform::BinaryWriter w;
    w.U8(static_cast<uint8_t>(s.id.size()));
    w.U8(s.mapLength > 0 ? 1 : 0);
    w.U8(s.imageType);
    w.U16(0);
    w.U16(s.mapLength);
    w.U8(s.mapEntrySize);
    w.U16(s.xOrigin);
    w.U16(s.yOrigin);
    w.U16(s.width);
    w.U16(s.height);
    w.U8(s.depth);
    w.U8(s.descriptor);
    w.Bytes(s.id);
    w.Bytes(s.colorMap);
    w.Bytes(pixelData);
    return w.Take();
}

// A picture given as rows from the top, 0x00RRGGBB.
inline sorvane::CBitmap Picture(int width, int height, const std::vector<uint32_t>& topDown) {
    sorvane::CBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.SetPixel(x, y, topDown[static_cast<size_t>(y * width + x)]);
    return b;
}

// Every pixel different: a gradient over the three channels.
inline sorvane::CBitmap Gradient(int width, int height) {
    sorvane::CBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(
                x, y,
                static_cast<uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x + y) & 0xFF)));
    return b;
}

// A 24-bit uncompressed TGA of the picture, bottom row first unless topDown.
inline std::string Tga24(const sorvane::CBitmap& pic, bool topDown = false) {
    TgaShape s;
    s.width = static_cast<uint16_t>(pic.Width());
    s.height = static_cast<uint16_t>(pic.Height());
    s.descriptor = topDown ? 0x20 : 0;
    std::string data;
    for (int r = 0; r < pic.Height(); ++r) {
        const int y = topDown ? r : pic.Height() - 1 - r;
        for (int x = 0; x < pic.Width(); ++x) {
            const uint32_t c = pic.Pixel(x, y);
            data += static_cast<char>(c & 0xFF);
            data += static_cast<char>((c >> 8) & 0xFF);
            data += static_cast<char>((c >> 16) & 0xFF);
        }
    }
    return TgaBytes(s, data);
}

using namespace project_fixtures;

} // namespace sorvane_test
