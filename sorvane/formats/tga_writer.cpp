#include "sorvane/formats/tga_writer.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/paths.h"

namespace sorvane {
namespace {

constexpr int kMaxSide = 65535;
constexpr size_t kMaxPacket = 128;

void PutPixel(std::string& out, uint32_t rgb) {
    out += static_cast<char>(rgb & 0xFF);
    out += static_cast<char>((rgb >> 8) & 0xFF);
    out += static_cast<char>((rgb >> 16) & 0xFF);
}

// One row as packets: two or more equal pixels make a run packet, other pixels raw packets;
// no packet holds more than 128 pixels or crosses the end of the row.
void EncodeRow(const uint32_t* row, size_t width, std::string& out) {
    size_t x = 0;
    while (x < width) {
        size_t run = 1;
        while (x + run < width && run < kMaxPacket && row[x + run] == row[x]) ++run;
        if (run >= 2) {
            out += static_cast<char>(0x80 + run - 1);
            PutPixel(out, row[x]);
            x += run;
            continue;
        }
        size_t raw = 1;
        while (x + raw < width && raw < kMaxPacket &&
               !(x + raw + 1 < width && row[x + raw] == row[x + raw + 1])) {
            ++raw;
        }
        out += static_cast<char>(raw - 1);
        for (size_t k = 0; k < raw; ++k) PutPixel(out, row[x + k]);
        x += raw;
    }
}

} // namespace

bool SaveTGA::EncodeTGA(const CBitmap& pic, bool compress, std::string& bytes, std::string& error) {
    if (pic.Width() > kMaxSide || pic.Height() > kMaxSide) {
        error = "the picture is too large for a TGA file (" + std::to_string(pic.Width()) + " x " +
                std::to_string(pic.Height()) + ")";
        return false;
    }
    platform::BinaryWriter w;
    w.U8(0);                 // ID length
    w.U8(0);                 // colour-map type
    w.U8(compress ? 10 : 2); // image type
    w.U16(0);                // colour-map first index
    w.U16(0);                // colour-map length
    w.U8(0);                 // colour-map entry size
    w.U16(0);                // X origin
    w.U16(0);                // Y origin
    w.U16(static_cast<uint16_t>(pic.Width()));
    w.U16(static_cast<uint16_t>(pic.Height()));
    w.U8(24); // pixel depth
    w.U8(0);  // descriptor: first row in the file is the bottom row
    std::string out = w.Take();
    const size_t width = static_cast<size_t>(pic.Width());
    if (compress) {
        for (int y = pic.Height() - 1; y >= 0; --y) EncodeRow(pic.Row(y), width, out);
    } else {
        // Filled in place: one resize, then every row written straight into it.
        size_t at = out.size();
        out.resize(at + width * static_cast<size_t>(pic.Height()) * 3);
        for (int y = pic.Height() - 1; y >= 0; --y) {
            const uint32_t* row = pic.Row(y);
            for (size_t x = 0; x < width; ++x, at += 3) {
                out[at] = static_cast<char>(row[x] & 0xFF);
                out[at + 1] = static_cast<char>((row[x] >> 8) & 0xFF);
                out[at + 2] = static_cast<char>((row[x] >> 16) & 0xFF);
            }
        }
    }
    bytes = std::move(out);
    return true;
}

bool SaveTGA::SaveTGAinFile(std::string_view fileName, const CBitmap& pic, bool compress,
                            std::string& error) {
    std::string bytes;
    return EncodeTGA(pic, compress, bytes, error) && SaveEncoded(fileName, bytes, error);
}

bool SaveTGA::SaveEncoded(std::string_view fileName, std::string_view bytes, std::string& error) {
    // A read-only map is one its owner protected: it is not replaced.
    platform::DirEntry entry;
    if (platform::StatPath(fileName, entry) && entry.isReadOnly) {
        error = "Permission denied: '" + std::string(fileName) + "' is read-only";
        return false;
    }
    return platform::WriteFileAtomic(fileName, bytes, &error);
}

} // namespace sorvane
