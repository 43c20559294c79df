// Long strings and words read from untrusted bytes stay inside the buffer.
#include "platform/binary_io.h"
#include "platform/text_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::BinaryReader r(bytes);
    std::string s;
    while (!r.Failed() && r.Remaining() > 0) {
        uint16_t w = 0;
        r.U16(w);
        r.LongString(s);
        (void)platform::Utf8ToCp1252(s);
    }
    (void)platform::Cp1252ToUtf8(bytes);
    return 0;
}
