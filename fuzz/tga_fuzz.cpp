// Any bytes given to the TGA reader decode into a picture or a refusal, never a read or write
// out of bounds; what decodes writes back and reads again as the same picture. A picture takes
// its pixels from the file alone: the shortest start of the file that decodes gives the same
// picture, and one byte less is refused.
#include "sorvane/formats/tga_reader.h"
#include "sorvane/formats/tga_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Pictures of millions of pixels only cost time here; their size limit is tested apart.
    if (size >= 16 && int64_t{data[12] | data[13] << 8} * int64_t{data[14] | data[15] << 8} > (1 << 20))
        return 0;
    sorvane::TgaHeader header;
    sorvane::CBitmap picture;
    std::string error;
    if (!sorvane::DecodeTGA(bytes, header, picture, error)) return 0;
    if (picture.Width() != header.width || picture.Height() != header.height) std::abort();
    // Every longer start of a file that decodes decodes too, so the shortest one is searched for.
    const auto decodes = [&](size_t length, sorvane::CBitmap& out) {
        sorvane::TgaHeader h;
        std::string e;
        return sorvane::DecodeTGA(bytes.substr(0, length), h, out, e);
    };
    size_t shortest = 0;
    for (size_t high = size; shortest < high;) {
        const size_t middle = shortest + (high - shortest) / 2;
        sorvane::CBitmap out;
        if (decodes(middle, out))
            high = middle;
        else
            shortest = middle + 1;
    }
    sorvane::CBitmap cut;
    if (!decodes(shortest, cut) || !(cut == picture)) std::abort();
    if (shortest > 0 && decodes(shortest - 1, cut)) std::abort();
    // Round trips through the writer stay small enough to be cheap.
    if (picture.Pixels().size() > 4096) return 0;
    for (const bool compress : {false, true}) {
        std::string written;
        sorvane::CBitmap again;
        if (!sorvane::SaveTGA::EncodeTGA(picture, compress, written, error)) std::abort();
        if (!sorvane::DecodeTGA(written, header, again, error) || !(again == picture)) std::abort();
    }
    return 0;
}
