// Any bytes taken as the head of a cabinet decode or are refused; a decoded header encodes back
// to the same 276 bytes, and its date shows as a text or none.
#include "shared/ole_date.h"
#include "tavrel/tools/level/cabinet_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::CabinetHeader header;
    if (!tavrel::DecodeCabinetHeader(bytes, header)) {
        if (size >= static_cast<size_t>(tavrel::kCabinetHeaderSize)) std::abort();
        return 0;
    }
    if (tavrel::EncodeCabinetHeader(header) != bytes.substr(0, tavrel::kCabinetHeaderSize)) std::abort();
    const std::string shown = OleDateText(header.MetaTr4Date);
    if (shown.size() > 40) std::abort();
    return 0;
}
