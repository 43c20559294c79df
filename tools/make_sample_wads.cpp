// Writes the sample level-editor folder's wad and swd (data/sample_trle/graphics/wads), where the
// wad and sprite tools look first. They are committed; run this again only to change them:
//   make_sample_wads <setfont.bin> <folder>
// sample.wad: the character (skin, joints, scream head and hair in the slots the skin remapping
// works on, each joint vertex one unit beside its skin vertex, so that a remapping has work to
// do) and animations of the character and of ANIMATING1, one of them with a fault for the
// animation fixer. sample.swd: two sprite slots and the FONT_GRAPHICS slot, whose first texture
// holds the font editor's formatting block (setfont.bin) the way the editor stores it.
#include "platform/atomic_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/wad/font_block.h"
#include "tavrel/tools/wad/font_formatting.h"
#include "tavrel/tools/wad/swd_file.h"
#include "tests/tavrel/tools/mesh/character_wad.h"

#include <cstdio>
#include <string>

namespace {

// Object slots of data/sample_trle/objects.h.
constexpr int32_t kLara = 0;
constexpr int32_t kAnimating1 = 27;
constexpr int32_t kDefaultSprites = 35;
constexpr int32_t kMiscSprites = 36;

bool Fail(const std::string& text) {
    std::fprintf(stderr, "make_sample_wads: %s\n", text.c_str());
    return false;
}

std::string SampleWad() {
    remap_testing::CharacterWad character;
    wad_testing::WadBuilder& b = character.b;
    b.Moveables.pop_back(); // the extra head slot of the remapping's own tests

    // The character: standing, walking (which can turn into running) and running.
    const int32_t stand = b.AddSlot(kLara, {wad_testing::WadBuilder::Anim(0, 29, 2, 0),
                                            wad_testing::WadBuilder::Anim(30, 61, 0, 1),
                                            wad_testing::WadBuilder::Anim(62, 83, 1, 2)});
    b.Animations[size_t(stand + 1)].Speed = 12 << 16;
    b.Animations[size_t(stand + 2)].Speed = 30 << 16;
    b.Animations[size_t(stand + 2)].Accel = 1 << 15;
    for (int i = 0; i < 3; ++i)
        b.Animations[size_t(stand + i)].FrameNext = b.Animations[size_t(stand + i)].FrameStart;
    b.Dispatches.push_back({{int16_t(62), int16_t(83), int16_t(stand + 2), 62}});
    b.StateChanges.push_back({1, 1, 0});
    b.Animations[size_t(stand + 1)].NumStateChanges = 1;
    b.Animations[size_t(stand + 1)].StateChangeIndex = 0;
    // A footstep sound on frame 40 and on frame 52 of walking; a move at the end of running.
    b.SetCommands(stand + 1, 2, {6, 40, 0, 6, 52, 0});
    b.SetCommands(stand + 2, 1, {1, 0, 0, 20});

    // ANIMATING1 swings; its second animation leads into the character's, which the fixer finds.
    const int32_t swing = b.AddSlot(kAnimating1, {wad_testing::WadBuilder::Anim(0, 15, 1, 0),
                                                  wad_testing::WadBuilder::Anim(16, 31, 2, 0)});
    b.Animations[size_t(swing)].NextAnim = int16_t(swing);
    b.Animations[size_t(swing + 1)].NextAnim = int16_t(stand);
    return b.Build();
}

tavrel::SwdRecord SampleSwd() {
    tavrel::SwdRecord swd;
    swd.Version = 0x1234;
    // The sprites share the last font page, right of its only font texture.
    const auto add = [&](int32_t slot, int count, int side, int y) {
        swd.Slots.push_back({slot, int16_t(-count), int16_t(swd.Textures.size())});
        for (int i = 0; i < count; ++i) {
            tavrel::SwdTexture t;
            t.X = uint8_t(128 + (i % 2) * side);
            t.Y = uint8_t(y + (i / 2) * side);
            t.Page = 5;
            t.WidthCode = t.HeightCode = uint16_t((side - 1) * 256);
            t.Left = t.Top = int16_t(-side / 2);
            t.Right = t.Bottom = int16_t(side / 2);
            swd.Textures.push_back(t);
        }
    };
    add(kDefaultSprites, 4, 64, 0);
    add(kMiscSprites, 2, 32, 128);
    // FONT_GRAPHICS: 21 textures of 126 x 126, four to a page.
    swd.Slots.push_back({tavrel::kFontSlotId, -21, int16_t(swd.Textures.size())});
    for (int i = 0; i < 21; ++i) {
        tavrel::SwdTexture t;
        t.X = uint8_t((i % 2) * 128);
        t.Y = uint8_t((i / 2 % 2) * 128);
        t.Page = int16_t(i / 4);
        t.WidthCode = t.HeightCode = 125 * 256;
        swd.Textures.push_back(t);
    }
    swd.TextureCount = int32_t(swd.Textures.size());
    swd.SlotCount = int32_t(swd.Slots.size());
    swd.PageCount = 6;
    swd.PageByteCount = swd.PageCount * tavrel::kSwdPageBytes;
    // Magenta, the game's transparent colour, with a picture in each sprite: rings of the slot's
    // colour, so that the sprite editor shows where each texture lies.
    swd.Pages.assign(size_t(swd.PageByteCount), '\0');
    for (size_t p = 0; p < swd.Pages.size(); p += 3) {
        swd.Pages[p] = char(0xFF);
        swd.Pages[p + 2] = char(0xFF);
    }
    for (const tavrel::SwdSequence& s : swd.Slots) {
        if (s.SlotId == tavrel::kFontSlotId) continue;
        for (int i = 0; i < -s.NegatedCount; ++i) {
            const tavrel::SwdTexture& t = swd.Textures[size_t(s.FirstTexture + i)];
            const int w = t.Width(), h = t.Height();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int dx = 2 * x - w + 1, dy = 2 * y - h + 1, d = dx * dx + dy * dy;
                    const int r = w - 2;
                    if (d > r * r || (d > (r - 12) * (r - 12) && d < (r - 6) * (r - 6))) continue;
                    const size_t at =
                        size_t(t.Page) * tavrel::kSwdPageBytes + (size_t(t.Y + y) * 256 + t.X + x) * 3;
                    swd.Pages[at] = char(s.SlotId == kDefaultSprites ? 40 * i : 230);
                    swd.Pages[at + 1] = char(s.SlotId == kDefaultSprites ? 200 : 120 + 40 * i);
                    swd.Pages[at + 2] = char(s.SlotId == kDefaultSprites ? 240 : 30);
                }
        }
    }
    return swd;
}

bool Make(const std::string& setfont, const std::string& folder) {
    std::string error;
    if (!platform::WriteFileAtomic(folder + "/sample.wad", SampleWad(), &error)) return Fail(error);

    // The formatting block goes in through the font editor's own store.
    tavrel::State().Swd = SampleSwd();
    if (tavrel::CheckFontSlot(tavrel::State().Swd, folder + "/sample.swd") != "")
        return Fail("bad font slot");
    if (!tavrel::ReadFontFormatting(setfont)) return Fail("cannot read " + setfont);
    if (!tavrel::SaveSpriteFormatting(setfont)) return Fail("cannot store the formatting block");
    if (!tavrel::WriteSwdFile(folder + "/sample.swd", &error)) return Fail(error);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_wads <setfont.bin> <folder>\n");
        return 2;
    }
    return Make(argv[1], argv[2]) ? 0 : 1;
}
