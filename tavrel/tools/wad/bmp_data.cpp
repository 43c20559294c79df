#include "tavrel/tools/wad/bmp_data.h"

#include "platform/binary_io.h"
#include "tavrel/tools/wad/texture_pages.h"

#include <algorithm>
#include <cstdint>

namespace tavrel {
namespace {

constexpr uint32_t kPlain = 0;
constexpr uint32_t kRunLength8 = 1;
constexpr uint32_t kRunLength4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr size_t kFileHeader = 14;

// What an image header declares; offsets count from the header's start.
struct DibLayout {
    int64_t width = 0;
    int64_t height = 0; // rows, without the sign
    int32_t signedHeight = 0;
    uint16_t bits = 0;
    uint32_t compression = kPlain;
    uint32_t used = 0;         // the colours the header says it uses (0: all the depth indexes)
    uint32_t colours = 0;      // colour-table entries
    uint64_t tableAt = 0;      // after the header and its colour masks
    uint64_t headerEnd = 0;    // after the colour table
    uint64_t rowBytes = 0;     // one row of pixels, padded to 4 bytes
    uint64_t maskRowBytes = 0; // one row of an icon's transparency mask
};

// The picture readers take as many colours as the header says it uses, also more than the depth
// can index, and refuse a table of more than 256. Why the header's table is refused, or "".
std::string TooManyColours(const DibLayout& d) {
    if (d.bits < 1 || d.bits > 8 || d.used <= 256) return {};
    return "its header says it uses " + std::to_string(d.used) + " colours; a colour table holds at most 256";
}

// False for a header the checks do not read: sizes other than the 12-byte and the 40-byte
// (and longer) ones, depths and compressions the picture reader has no decoder for, pictures of
// no pixels or above the largest side, and colour tables of more than 256 colours. An icon's
// header counts its mask's rows too. `why` says what the header holds that is refused, for a
// header that could be read; it stays empty otherwise.
bool ReadDibLayout(std::string_view dib, bool icon, DibLayout& d, std::string& why) {
    why.clear();
    uint32_t size = 0;
    if (!platform::ReadU32At(dib, 0, size)) return false;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t& used = d.used;
    if (size == 12) {
        uint16_t w = 0, h = 0;
        if (!platform::ReadU16At(dib, 4, w) || !platform::ReadU16At(dib, 6, h) ||
            !platform::ReadU16At(dib, 10, d.bits))
            return false;
        width = int16_t(w);
        height = int16_t(h);
    } else if (size >= 40) {
        uint32_t w = 0, h = 0;
        if (!platform::ReadU32At(dib, 4, w) || !platform::ReadU32At(dib, 8, h) ||
            !platform::ReadU16At(dib, 14, d.bits) || !platform::ReadU32At(dib, 16, d.compression) ||
            !platform::ReadU32At(dib, 32, used))
            return false;
        width = int32_t(w);
        height = int32_t(h);
    } else {
        return false;
    }
    if (icon) height /= 2;
    const uint16_t b = d.bits;
    const uint32_t c = d.compression;
    const bool decodable = c == kPlain ? (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32)
                                       : (c == kRunLength8 && b == 8) || (c == kRunLength4 && b == 4) ||
                                             (c == kBitFields && size >= 40 && (b == 16 || b == 32));
    const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    if (!decodable) {
        why = "its pixels are of " + std::to_string(b) + " bits" +
              (c == kPlain ? std::string() : " with compression " + std::to_string(c)) +
              ", which the picture reader does not take";
        return false;
    }
    if (width < 1 || width > kMaxPictureSide || rows < 1 || rows > kMaxPictureSide) {
        why = "its picture is " + std::to_string(width) + " x " + std::to_string(rows) +
              " pixels; each side must be 1 to " + std::to_string(kMaxPictureSide) + " pixels";
        return false;
    }
    why = TooManyColours(d);
    if (!why.empty()) return false;
    d.width = width;
    d.height = rows;
    d.signedHeight = height;
    d.colours = b > 8 ? 0 : (size == 12 || used == 0) ? 1u << b : used;
    d.tableAt = size + (c == kBitFields && size == 40 ? 12 : 0);
    d.headerEnd = d.tableAt + uint64_t(d.colours) * (size == 12 ? 3 : 4);
    d.rowBytes = (uint64_t(width) * b + 31) / 32 * 4;
    d.maskRowBytes = icon ? (uint64_t(width) + 31) / 32 * 4 : 0;
    return true;
}

std::string CutShort(const DibLayout& d, const char* what, uint64_t needed, size_t held) {
    return "the file ends before its pixels do: the " + std::to_string(d.width) + " x " +
           std::to_string(d.height) + " " + what + " needs " + std::to_string(needed) +
           " bytes, the file holds " + std::to_string(held);
}

// Decodes the run-length pixels from `at` into colour indices, rows in file order; the pixels
// the data skips keep index 0. False when the data ends before its end mark and before the
// picture is full.
bool DecodeRunLength(std::string_view file, size_t at, const DibLayout& d, std::string& indices) {
    const bool nibbles = d.compression == kRunLength4;
    indices.assign(size_t(d.width * d.height), '\0');
    int64_t x = 0;
    int64_t y = 0;
    // The i-th pixel of a packet from byte v: the byte itself, or its high then its low half.
    const auto put = [&](int i, uint8_t v) {
        if (nibbles) v = i % 2 ? v & 15 : v >> 4;
        if (x < d.width && y < d.height) indices[size_t(y * d.width + x)] = char(v);
        ++x;
    };
    const auto next = [&](uint8_t& v) {
        if (at >= file.size()) return false;
        v = uint8_t(file[at++]);
        return true;
    };
    while (y < d.height && !(y == d.height - 1 && x >= d.width)) {
        uint8_t count = 0, value = 0;
        if (!next(count) || !next(value)) return false;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(i, value);
        } else if (value == 0) { // end of a row
            x = 0;
            ++y;
        } else if (value == 1) { // end of the picture
            return true;
        } else if (value == 2) { // a move right and down
            uint8_t dx = 0, dy = 0;
            if (!next(dx) || !next(dy)) return false;
            x += dx;
            y += dy;
        } else { // pixels as they are, padded to a 16-bit boundary
            const size_t bytes = nibbles ? (value + 1u) / 2u : value;
            if (file.size() - at < bytes) return false;
            for (int i = 0; i < value; ++i) {
                put(i, uint8_t(file[at + size_t(nibbles ? i / 2 : i)]));
            }
            at += std::min(bytes + bytes % 2, file.size() - at);
        }
    }
    return true;
}

} // namespace

bool CheckBmpFile(std::string_view file, std::string& expanded, std::string& error) {
    expanded.clear();
    DibLayout d;
    uint32_t pixelsAt = 0;
    std::string why;
    if (!platform::ReadU32At(file, 10, pixelsAt) ||
        !ReadDibLayout(file.substr(std::min(kFileHeader, file.size())), false, d, why)) {
        error = why.empty() ? kNotValidPicture : why;
        return false;
    }
    // The reader would take pixels said to lie in the headers or the colour table from just
    // after the table instead, and a file cut short there would seem whole.
    const uint64_t tableEnd = kFileHeader + d.headerEnd;
    if (pixelsAt < tableEnd) {
        error = "the pixel offset " + std::to_string(pixelsAt) +
                " points inside the file's headers and colour table, which take its first " +
                std::to_string(tableEnd) + " bytes";
        return false;
    }
    const uint64_t start = pixelsAt;
    if (d.compression != kRunLength8 && d.compression != kRunLength4) {
        const uint64_t end = start + d.rowBytes * uint64_t(d.height);
        if (file.size() >= end) return true;
        error = CutShort(d, "picture", end, file.size());
        return false;
    }
    std::string indices;
    if (file.size() < start || !DecodeRunLength(file, size_t(start), d, indices)) {
        error = "the file ends before its pixels do: its run-length data stops before the " +
                std::to_string(d.width) + " x " + std::to_string(d.height) + " picture is full";
        return false;
    }
    // The same picture as 8 bits a pixel, rows in the file's order, with the file's colours.
    const uint64_t table = uint64_t(d.colours) * 4;
    const uint64_t row = (uint64_t(d.width) + 3) / 4 * 4;
    platform::BinaryWriter out;
    out.Reserve(size_t(54 + table + row * uint64_t(d.height)));
    out.U16(19778);
    out.U32(uint32_t(54 + table + row * uint64_t(d.height)));
    out.U32(0);
    out.U32(uint32_t(54 + table));
    out.U32(40);
    out.I32(int32_t(d.width));
    out.I32(d.signedHeight);
    out.U16(1);
    out.U16(8);
    for (uint32_t field : {kPlain, 0u, 0u, 0u, d.colours, 0u}) out.U32(field);
    out.Bytes(file.substr(size_t(kFileHeader + d.tableAt), size_t(table)));
    const std::string pad(size_t(row - uint64_t(d.width)), '\0');
    for (int64_t y = 0; y < d.height; ++y) {
        out.Bytes(std::string_view(indices).substr(size_t(y * d.width), size_t(d.width)));
        out.Bytes(pad);
    }
    expanded = out.Take();
    return true;
}

bool CheckIconImage(std::string_view file, size_t offset, std::string& error) {
    DibLayout d;
    // A PNG image is refused by its own reader when it is cut short; headers the checks do not
    // read are refused by the icon reader.
    if (offset >= file.size()) {
        error = "the file ends before its icon image starts (at byte " + std::to_string(offset) + " of " +
                std::to_string(file.size()) + ")";
        return false;
    }
    const std::string_view image = file.substr(offset);
    uint32_t headerSize = 0;
    if (!image.starts_with("\x89PNG") &&
        (!platform::ReadU32At(image, 0, headerSize) || headerSize > image.size())) {
        error = "the file ends before its icon image's header does (at byte " + std::to_string(offset) +
                " of " + std::to_string(file.size()) + ")";
        return false;
    }
    std::string why;
    if (!ReadDibLayout(image, true, d, why)) {
        // The icon reader refuses such a colour table too, but says nothing of why.
        why = TooManyColours(d);
        if (why.empty()) return true;
        error = "its image at byte " + std::to_string(offset) + ": " + why;
        return false;
    }
    if (d.compression != kPlain) return true;
    const uint64_t end = offset + d.headerEnd + (d.rowBytes + d.maskRowBytes) * uint64_t(d.height);
    if (file.size() >= end) return true;
    error = CutShort(d, "icon image", end, file.size());
    return false;
}

} // namespace tavrel
