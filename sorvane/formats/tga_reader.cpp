/*
 * Decodes TGA bytes into a CBitmap of 0x00RRGGBB pixels and keeps the last good result in a
 * LoadTGA. DecodeTGA reads the 18-byte header and checks the depth, the pixel count and that the
 * ID field and colour map fit in the bytes. It then builds a palette for 8-bit pictures,
 * run-length decodes or takes the raw pixel bytes, and converts each row, turning bottom-up files
 * over. LoadFromBytes decodes into locals and assigns header_ and bitmap_ only on success.
 * DrawTGA, the size getters and IsTGA read that stored state.
 */
#include "sorvane/formats/tga_reader.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sorvane {
namespace {

using Palette = std::array<uint32_t, 256>;

uint8_t Byte(std::string_view data, size_t at) {
    return static_cast<uint8_t>(data[at]);
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

// A 5-bit channel widened to 8 bits so that full intensity stays full (31 gives 255).
uint32_t Widen5(uint32_t c) {
    // The top three bits are copied into the freed low bits: 31 (11111b) gives 248 | 7 = 255, and
    // 16 gives 128 | 4 = 132.
    return (c << 3) | (c >> 2);
}

// A 16-bit pixel (or colour-map entry): 5 bits each of red, green and blue, blue lowest; the
// top bit is not a colour.
uint32_t From555(uint32_t v) {
    // The shifts and masks drop bit 15, so 0x7FFF and 0xFFFF both give white (0xFFFFFF).
    return Rgb(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
}

// The && chain stops at the first field the bytes cannot supply, so input shorter than the header
// gives false; a partly filled h is never used then.
bool ReadHeader(std::string_view bytes, TgaHeader& h) {
    platform::BinaryReader r(bytes);
    return r.U8(h.idLength) && r.U8(h.colorMapType) && r.U8(h.imageType) && r.U16(h.colorMapFirst) &&
           r.U16(h.colorMapLength) && r.U8(h.colorMapEntrySize) && r.U16(h.xOrigin) && r.U16(h.yOrigin) &&
           r.U16(h.width) && r.U16(h.height) && r.U8(h.pixelDepth) && r.U8(h.descriptor);
}

bool IsRunLength(uint8_t imageType) {
    return imageType == 9 || imageType == 10 || imageType == 11;
}
bool IsGreyscale(uint8_t imageType) {
    return imageType == 3 || imageType == 11;
}

// Fills the palette from the colour map's first 256 entries; entries past 256 are skipped by the
// caller. Entry sizes other than 15/16, 24 and 32 bits leave the palette black.
void ReadPalette(std::string_view map, int entrySize, int entries, Palette& palette) {
    // Bits are rounded up to whole bytes: 15 and 16 give 2, 24 gives 3, 32 gives 4.
    const int entryBytes = (entrySize + 7) / 8;
    for (int i = 0; i < entries && i < 256; ++i) {
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(entryBytes);
        switch (entrySize) {
        case 15:
        case 16:
            // Low byte first, so the bytes 0x1F, 0x00 give 0x001F: pure blue.
            palette[i] = From555(Byte(map, at) | (Byte(map, at + 1) << 8));
            break;
        case 24:
        case 32:
            // Entries are stored blue, green, red; the fourth byte of a 32-bit entry is not read.
            palette[i] = Rgb(Byte(map, at + 2), Byte(map, at + 1), Byte(map, at));
            break;
        default:
            break;
        }
    }
}

// Run-length decoding into `out` (already sized). Stops when `out` is full or the input is used
// up; a packet that would run past the end of `out` is cut there. Returns the bytes of `out` that
// the input filled.
size_t DecodeRunLength(std::string_view in, size_t pixelBytes, std::string& out) {
    // `to` only ever moves in whole pixels and out.size() is a whole number of pixels, so no
    // memcpy runs past the end of `out`.
    size_t from = 0;
    size_t to = 0;
    while (to < out.size() && from < in.size()) {
        const uint8_t head = Byte(in, from++);
        // The low seven bits hold count minus one: 0x83 is a run of 4, and 0x7F is a raw packet of
        // 128.
        const size_t count = (head & 0x7Fu) + 1u;
        if (head & 0x80u) {
            // A run packet whose pixel is cut off by the end of the input ends decoding.
            if (in.size() - from < pixelBytes) break;
            const char* pixel = in.data() + from;
            from += pixelBytes;
            for (size_t k = 0; k < count && to < out.size(); ++k, to += pixelBytes) {
                std::memcpy(out.data() + to, pixel, pixelBytes);
            }
        } else {
            // Only whole pixels are taken from a packet that the input cuts short.
            const size_t wanted = std::min(count * pixelBytes, out.size() - to);
            // Remaining input is rounded down to whole pixels. With 3-byte pixels, head 0x02 (9
            // bytes wanted) and 7 bytes left, 6 bytes are copied, `from` moves to the end and the
            // loop stops.
            const size_t present = (in.size() - from) / pixelBytes * pixelBytes;
            const size_t take = std::min(wanted, present);
            std::memcpy(out.data() + to, in.data() + from, take);
            from += std::min(count * pixelBytes, in.size() - from);
            to += take;
        }
    }
    return to;
}

} // namespace

bool DecodeTGA(std::string_view bytes, TgaHeader& header, CBitmap& picture, std::string& error) {
    TgaHeader h;
    if (!ReadHeader(bytes, h)) {
        error = "the file is shorter than a TGA header";
        return false;
    }
    const int depth = h.pixelDepth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        error = "unsupported pixel depth (" + std::to_string(depth) + " bits)";
        return false;
    }
    // 64-bit, because 65535 x 65535 does not fit in an int.
    const int64_t pixels = int64_t{h.width} * h.height;
    if (pixels == 0) {
        error = "the picture has no pixels (width " + std::to_string(h.width) + ", height " +
                std::to_string(h.height) + ")";
        return false;
    }
    // 2^24 pixels, so 4096 x 4096 passes and 4097 x 4096 is refused; decoded data stays at most 64
    // MiB.
    if (pixels > kMaxTgaPixels) {
        error =
            "the picture is too large (" + std::to_string(h.width) + " x " + std::to_string(h.height) + ")";
        return false;
    }

    size_t at = kTgaHeaderSize + h.idLength;
    if (at > bytes.size()) {
        error = "the file is shorter than its ID field";
        return false;
    }
    // The colour map is sized and skipped whatever the depth, so its bytes are never taken as
    // pixels.
    const size_t mapBytes = size_t{h.colorMapLength} * static_cast<size_t>((h.colorMapEntrySize + 7) / 8);
    if (bytes.size() - at < mapBytes) {
        error = "the file is shorter than its colour map";
        return false;
    }
    Palette palette{};
    // An 8-bit picture with no map and a non-greyscale type keeps an all-black palette.
    if (depth == 8) {
        if (h.colorMapLength > 0) {
            ReadPalette(bytes.substr(at, mapBytes), h.colorMapEntrySize, h.colorMapLength, palette);
        } else if (IsGreyscale(h.imageType)) {
            for (uint32_t i = 0; i < 256; ++i) palette[i] = Rgb(i, i, i);
        }
    }
    at += mapBytes;

    const size_t pixelBytes = static_cast<size_t>(depth / 8);
    const size_t dataBytes = static_cast<size_t>(pixels) * pixelBytes;
    const std::string_view rest = bytes.substr(at);
    std::string decoded;
    std::string_view data;
    if (IsRunLength(h.imageType)) {
        decoded.assign(dataBytes, '\0');
        // Data that ends before the picture is full would leave pixels the file never gave.
        const size_t filled = DecodeRunLength(rest, pixelBytes, decoded);
        if (filled < dataBytes) {
            error = "the file's run-length data ends before the picture is full (" +
                    std::to_string(filled / pixelBytes) + " of " + std::to_string(pixels) + " pixels)";
            return false;
        }
        data = decoded;
    } else {
        if (rest.size() < dataBytes) {
            error = "the file is shorter than its pixel data";
            return false;
        }
        data = rest.substr(0, dataBytes);
    }

    CBitmap out(h.width, h.height);
    // Descriptor bit 0x20 marks top-down rows; without it the file's first row is the bottom one.
    const bool topDown = (h.descriptor & 0x20) != 0;
    const size_t rowBytes = size_t{h.width} * pixelBytes;
    for (int row = 0; row < h.height; ++row) {
        const unsigned char* src = reinterpret_cast<const unsigned char*>(data.data()) + row * rowBytes;
        uint32_t* dst = out.Row(topDown ? row : h.height - 1 - row);
        for (int x = 0; x < h.width; ++x, src += pixelBytes) {
            switch (depth) {
            case 8:
                dst[x] = palette[src[0]];
                break;
            case 16:
                dst[x] = From555(src[0] | (src[1] << 8));
                break;
            default:
                dst[x] = Rgb(src[2], src[1], src[0]);
                break; // alpha is not kept
            }
        }
    }
    // The outputs are assigned only here, so every failure above leaves header and picture as they
    // were.
    header = h;
    picture = std::move(out);
    return true;
}

// The read error, if any, replaces `error`; otherwise the bytes go through LoadFromBytes.
bool LoadTGA::Load(std::string_view fileName, std::string& error) {
    std::string bytes;
    std::string readError;
    if (!platform::ReadFileBytes(fileName, bytes, &readError)) {
        error = readError;
        return false;
    }
    return LoadFromBytes(bytes, error);
}

bool LoadTGA::LoadFromBytes(std::string_view bytes, std::string& error) {
    TgaHeader h;
    CBitmap picture;
    if (!DecodeTGA(bytes, h, picture, error)) return false;
    header_ = h;
    bitmap_ = std::move(picture);
    return true;
}

// With Autoscale the target takes the stored header's size; otherwise it keeps its own size.
// Without Autoscale a 128 x 64 picture on a 256 x 256 target shows each source pixel as a 2 x 4
// block (i * 128 / 256, j * 64 / 256). With no loaded picture, only the resize or clear happens.
void LoadTGA::DrawTGA(CBitmap& target) const {
    if (autoscale_) {
        target.Resize(header_.width, header_.height);
    } else {
        target.Clear();
    }
    if (bitmap_)
        StretchBlock(*bitmap_, 0, 0, bitmap_->Width(), bitmap_->Height(), target, 0, 0, target.Width(),
                     target.Height());
}

// Judges only the stored header; before a load it is all zero, so type 0 gives false.
bool LoadTGA::IsTGA() const {
    static constexpr std::array<int, 8> kTypes = {1, 2, 3, 9, 10, 11, 32, 33};
    const int d = header_.pixelDepth;
    return std::find(kTypes.begin(), kTypes.end(), header_.imageType) != kTypes.end() &&
           (d == 8 || d == 16 || d == 24 || d == 32);
}

// In twips mode 640 pixels give 9600; a negative mode gives 0.
int LoadTGA::ScaledSize(int pixels) const {
    if (scaleMode_ == 0) return pixels;
    if (scaleMode_ == 1) return pixels * kTwipsPerPixel;
    return 0;
}

} // namespace sorvane
