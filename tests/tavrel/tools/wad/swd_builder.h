#pragma once
// Synthesizes swd sprite files byte by byte from the swd layout, for the sprite and font tools'
// tests: no real game file is used. Fill the tables, then Build().
#include "platform/binary_io.h"
#include "tavrel/frame/swd_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wad_testing {

struct SwdBuilder {
    int32_t Version = 0x1234;
    std::vector<tavrel::SwdTexture> Textures;
    std::string Pages;
    std::vector<tavrel::SwdSequence> Slots;

    // A texture of width x height pixels at (x, y) of `page`, with side words of its own so that
    // a round trip shows they are carried.
    static tavrel::SwdTexture Texture(int width, int height, int page = 0, int x = 0, int y = 0) {
        tavrel::SwdTexture t;
        t.X = uint8_t(x);
        t.Y = uint8_t(y);
        t.Page = int16_t(page);
        t.WidthCode = uint16_t((width - 1) * 256);
        t.HeightCode = uint16_t((height - 1) * 256);
        t.Left = int16_t(-x - 1);
        t.Top = int16_t(-y - 2);
        t.Right = int16_t(width);
        t.Bottom = int16_t(height);
        return t;
    }
    // Appends a slot holding `count` textures of the given size from the end of the table.
    void AddSlot(int32_t id, int count, int width = 32, int height = 32, int page = 0) {
        Slots.push_back({id, int16_t(-count), int16_t(Textures.size())});
        for (int i = 0; i < count; ++i) Textures.push_back(Texture(width, height, page, (i % 8) * 32, (i / 8) * 32));
    }
    // `count` pages whose pixels are a pattern of their position.
    void SetPages(int count) {
        Pages.resize(size_t(count) * tavrel::kSwdPageBytes);
        for (size_t i = 0; i < Pages.size(); ++i) Pages[i] = char((i * 7 + i / 768) & 0xff);
    }
    std::string Build() const {
        platform::BinaryWriter out;
        out.I32(Version);
        out.I32(int32_t(Textures.size()));
        for (const tavrel::SwdTexture& t : Textures) {
            out.U8(t.X);
            out.U8(t.Y);
            out.I16(t.Page);
            out.U16(t.WidthCode);
            out.U16(t.HeightCode);
            out.I16(t.Left);
            out.I16(t.Top);
            out.I16(t.Right);
            out.I16(t.Bottom);
        }
        out.I32(int32_t(Pages.size()));
        out.Bytes(Pages);
        out.I32(int32_t(Slots.size()));
        for (const tavrel::SwdSequence& s : Slots) {
            out.I32(s.SlotId);
            out.I16(s.NegatedCount);
            out.I16(s.FirstTexture);
        }
        return out.Take();
    }
    // A font file: slot 470 with 21 textures of 126 x 126 after one other slot.
    static SwdBuilder Font() {
        SwdBuilder b;
        b.AddSlot(300, 2);
        b.Slots.push_back({tavrel::kFontSlotId, -21, int16_t(b.Textures.size())});
        for (int i = 0; i < 21; ++i) b.Textures.push_back(Texture(126, 126, 1 + i / 4, (i % 2) * 126, (i / 2 % 2) * 126));
        b.SetPages(7);
        return b;
    }
};

} // namespace wad_testing
