// Any bytes given to the TGA reader decode into a picture or a refusal, never a read or write
// out of bounds; what decodes writes back and reads again as the same picture.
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
