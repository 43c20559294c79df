/*
 * Converts the font formatting block between its little-endian file bytes and FontFormatting, with
 * a one-byte checksum in front. ParseFontFormatting commits its result only after every length and
 * count check passes, and leaves the checksum to callers using FontChecksum in verify mode.
 * SerializeFontFormatting writes the header and records, then lets FontChecksum store the sum in
 * byte 0.
 */
#include "tavrel/tools/wad/font_block.h"

#include "platform/binary_io.h"

#include <algorithm>

namespace tavrel {

// Byte 0 is skipped because it holds the sum itself; for example, following bytes 0x80 and 0x90
// total 0x110 and give 0x10.
uint8_t FontSum(std::string_view bytes) {
    uint32_t sum = 0;
    for (size_t i = 1; i < bytes.size(); ++i) sum += uint8_t(bytes[i]);
    return uint8_t(sum & 0xff);
}

bool FontChecksum(bool store, std::string& bytes) {
    if (bytes.empty()) return false;
    const uint8_t sum = FontSum(bytes);
    if (!store) return uint8_t(bytes[0]) == sum;
    bytes[0] = char(sum);
    return true;
}

bool ParseFontFormatting(std::string_view bytes, FontFormatting& block, std::string& error) {
    platform::BinaryReader in(bytes);
    // Reading into a copy leaves `block` untouched on any failure, and fields the file does not
    // set keep their values.
    FontFormatting read = block;
    if (!in.U8(read.Checksum) || !in.I16(read.PageCount) || !in.U16(read.Layout) || !in.U16(read.Reserved) ||
        !in.U16(read.Flags) || !in.U8(read.CellSize) || !in.I32(read.CharacterCount)) {
        error = "the file is shorter than the 14 bytes of its header";
        return false;
    }
    if (read.CharacterCount < 0 || read.CharacterCount > kFontRecordCount) {
        error = "it declares " + std::to_string(read.CharacterCount) + " characters, not 0 to " +
                std::to_string(kFontRecordCount);
        return false;
    }
    // Once the remaining length covers count x 12 bytes, the record reads below cannot run short,
    // so their results go unchecked.
    if (in.Remaining() < size_t(read.CharacterCount) * kFontRecordBytes) {
        error = "the file ends before its " + std::to_string(read.CharacterCount) + " character records";
        return false;
    }
    for (int32_t i = 0; i < read.CharacterCount; ++i) {
        FontCharRecord& r = read.Records[size_t(i)];
        in.U16(r.Type);
        in.I16(r.Texture);
        in.U8(r.CellX);
        in.U8(r.CellY);
        in.U8(r.OffsetX);
        in.U8(r.OffsetY);
        in.I16(r.BaseY);
        in.U8(r.SizeX);
        in.U8(r.SizeY);
    }
    block = read;
    return true;
}

std::string SerializeFontFormatting(const FontFormatting& block) {
    const int32_t count = std::clamp(block.CharacterCount, 0, kFontRecordCount);
    platform::BinaryWriter out;
    out.Reserve(size_t(kFontHeaderBytes + kFontRecordBytes * count));
    out.U8(block.Checksum);
    out.I16(block.PageCount);
    out.U16(block.Layout);
    out.U16(block.Reserved);
    out.U16(block.Flags);
    out.U8(block.CellSize);
    out.I32(count);
    for (int32_t i = 0; i < count; ++i) {
        const FontCharRecord& r = block.Records[size_t(i)];
        out.U16(r.Type);
        out.I16(r.Texture);
        out.U8(r.CellX);
        out.U8(r.CellY);
        out.U8(r.OffsetX);
        out.U8(r.OffsetY);
        out.I16(r.BaseY);
        out.U8(r.SizeX);
        out.U8(r.SizeY);
    }
    std::string bytes = out.Take();
    // Byte 0 was written from block.Checksum only as a placeholder; the sum of the final bytes
    // replaces it.
    FontChecksum(true, bytes);
    return bytes;
}

} // namespace tavrel
