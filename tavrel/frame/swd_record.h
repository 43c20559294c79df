#pragma once
// One loaded swd sprite file and the texture area that the sprite windows show and edit. Plain
// data, held once in the program state and shared by the sprite slot formatter, the sprite
// editor and the font editor: loading a file in one of them replaces what another loaded.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

struct SwdTexture {
    uint8_t X = 0;
    uint8_t Y = 0;
    int16_t Page = 0;
    uint16_t WidthCode = 0;  // (width - 1) x 256
    uint16_t HeightCode = 0; // (height - 1) x 256
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Right = 0;
    int16_t Bottom = 0;
    int32_t Width() const { return WidthCode / 256 + 1; }
    int32_t Height() const { return HeightCode / 256 + 1; }
    bool operator==(const SwdTexture&) const = default;
};

struct SwdSequence {
    int32_t SlotId = 0;
    int16_t NegatedCount = 0; // minus the number of textures of the slot
    int16_t FirstTexture = 0;
    bool operator==(const SwdSequence&) const = default;
};

inline constexpr int32_t kSwdPageBytes = 256 * 256 * 3;
inline constexpr int32_t kFontSlotId = 470;

struct SwdRecord {
    int32_t Version = 0;
    int32_t TextureCount = 0;
    std::vector<SwdTexture> Textures;
    int32_t PageByteCount = 0;
    std::string Pages;
    int32_t SlotCount = 0;
    std::vector<SwdSequence> Slots;

    // Work fields, not stored in the file.
    int32_t CheckSlotId = 0;      // the slot that font mode checks
    int32_t CheckSlotIndex = 0;   // its index in Slots
    int32_t WorkTextureCount = 0; // the checked slot's count; the formatter's number of new textures
    int32_t CheckFirstTexture = 0;
    int32_t NewWidth = 0;
    int32_t NewHeight = 0;
    int32_t PageCount = 0; // highest page used + 1
    // The number of the load that filled the record (NextReadCount of record_load.h; 0: none).
    uint64_t ReadCount = 0;
};

// Which texture, or which part of it, the sprite editor and the font editor show and write.
struct TextureView {
    bool Unsaved = false;
    std::string SwdPath;
    // The open window whose file SwdPath names and whose changes Unsaved marks (nullptr: none).
    // Both editors share the view: only this window asks about the changes, and a window that
    // opens meanwhile leaves the view alone.
    const void* Holder = nullptr;
    int32_t SlotIndex = -1;
    int32_t TextureIndex = -1;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XOffset = 0;
    int32_t YOffset = 0;
};

// A window's own change: the view's unsaved changes are now this window's to save or give up.
inline void MarkUnsaved(TextureView& view, const void* window) {
    view.Unsaved = true;
    view.Holder = window;
}

// True when the window holds no unsaved changes of the view, or the user, asked by `ask`, agrees
// to give them up. They are given up only when the window lets the view go (ReleaseView): a
// close that is called off still asks about them next time.
template <typename Ask> bool MayLoseViewChanges(const TextureView& view, const void* window, Ask ask) {
    if (!view.Unsaved || view.Holder != window) return true;
    return ask();
}

// The window lets the view go (it closes, or drops its work): its changes are nobody's now.
inline void ReleaseView(TextureView& view, const void* window) {
    if (view.Holder != window) return;
    view.Holder = nullptr;
    view.Unsaved = false;
}

} // namespace tavrel
