// Feeds arbitrary bytes to the font formatting file reader. A block read must hold a count of 0
// to 257 that its bytes cover, and write back to exactly the bytes it came from (the checksum
// byte apart).
#include "tavrel/tools/wad/font_block.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::FontFormatting block;
    std::string error;
    std::string copy(bytes);
    const bool summed = tavrel::FontChecksum(false, copy);
    Check(!summed || (size > 0 && uint8_t(bytes[0]) == tavrel::FontSum(bytes)));
    if (!tavrel::ParseFontFormatting(bytes, block, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(block.CharacterCount >= 0 && block.CharacterCount <= tavrel::kFontRecordCount);
    const std::string image = tavrel::SerializeFontFormatting(block);
    Check(image.size() == size_t(14 + 12 * block.CharacterCount) && image.size() <= size);
    Check(image.substr(1) == bytes.substr(1, image.size() - 1));
    return 0;
}
