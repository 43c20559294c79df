#pragma once
// Builders for the files Sorvane reads: TGA pictures and level-editor projects with a
// tail-info table.
#include "platform/binary_io.h"
#include "sorvane/formats/bitmap.h"
#include "sorvane/formats/tail_table.h"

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

struct ProjectShape {
    std::string mapName = "C:\\TRLE\\maps\\level.tga";
    std::vector<sorvane::TailInfo> records;
    uint32_t countField = 0xFFFFFFFF; // the count as stored; all ones means records.size()
    std::string head = "PROJFILE";    // bytes before the version (8 bytes)
    uint16_t version = 49;
    uint16_t versionHigh = 0xBEEF; // offsets 10 and 11, never touched
    std::string beforeName = std::string("room data \x01\x02\x03 ", 14);
    std::string afterTable = "C:\\TRLE\\wads\\level.was \x7f\x01 more project data";
};

inline std::string TailRecordBytes(const sorvane::TailInfo& t) {
    platform::BinaryWriter w;
    w.U8(t.OrgX);
    w.I16(t.OrgY);
    w.U16(t.AuxWord);
    w.U8(t.SizeX);
    w.U8(t.AuxByte);
    w.U8(t.SizeY);
    return w.Take();
}

inline std::string ProjectBytes(const ProjectShape& p) {
    platform::BinaryWriter w;
    w.Fixed(p.head, 8, ' ');
    w.U16(p.version);
    w.U16(p.versionHigh);
    w.Bytes(p.beforeName);
    w.Bytes(p.mapName);
    w.U8(' ');
    w.U32(p.countField == 0xFFFFFFFF ? static_cast<uint32_t>(p.records.size()) : p.countField);
    for (const auto& t : p.records) w.Bytes(TailRecordBytes(t));
    w.Bytes(p.afterTable);
    return w.Take();
}

inline sorvane::TailInfo Tail(int orgX, int orgY, int sizeX, int sizeY, uint16_t aux = 0x1234,
                              uint8_t auxByte = 0x56) {
    sorvane::TailInfo t;
    t.OrgX = static_cast<uint8_t>(orgX);
    t.OrgY = static_cast<int16_t>(orgY);
    t.SizeX = static_cast<uint8_t>(sizeX);
    t.SizeY = static_cast<uint8_t>(sizeY);
    t.AuxWord = aux;
    t.AuxByte = auxByte;
    return t;
}

} // namespace sorvane_test
