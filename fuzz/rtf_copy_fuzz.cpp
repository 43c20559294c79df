// Feeds arbitrary bytes to the reader of the script editor's coloured copy. What it reads has
// one colour per line, and writing it again reads back the same text and colours.
#include "tavrel/editors/rtf_copy.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    std::vector<bool> red;
    std::string error;
    if (!tavrel::ReadColouredRtf(bytes, text, red, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    size_t lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    if (red.size() != lines) __builtin_trap();
    std::string again;
    std::vector<bool> againRed;
    if (!tavrel::ReadColouredRtf(tavrel::WriteColouredRtf(text, red), again, againRed, error))
        __builtin_trap();
    if (again != text || againRed != red) __builtin_trap();
    return 0;
}
