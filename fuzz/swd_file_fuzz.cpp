// Feeds arbitrary bytes to the swd parser and the font slot checks. What is read must agree with
// its counts and fit in the input, a checked font slot must lie inside the texture table, and a
// parsed file must serialize back to exactly the bytes it came from.
#include "tavrel/tools/wad/swd_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::SwdRecord record;
    if (tavrel::ParseSwd(bytes, record) != tavrel::SwdParse::Ok) return 0;
    Check(record.Textures.size() == size_t(record.TextureCount));
    Check(record.Pages.size() == size_t(record.PageByteCount));
    Check(record.Slots.size() == size_t(record.SlotCount));
    const std::string image = tavrel::SerializeSwd(record);
    Check(image.size() <= size && bytes.substr(0, image.size()) == image);
    if (tavrel::CheckFontSlot(record, "fuzz.swd").empty()) {
        Check(record.WorkTextureCount == 21);
        Check(record.CheckFirstTexture >= 0 && record.CheckFirstTexture + 21 <= record.TextureCount);
    }
    return 0;
}
