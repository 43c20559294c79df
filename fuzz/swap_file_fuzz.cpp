// Feeds arbitrary bytes to the reader of a plug-in's swap file. What it reads writes and reads
// back the same; a refused file leaves the texts held before as they were.
#include "tavrel/plugins/swap_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::SwapData swap;
    swap.ScriptText = "held script";
    swap.LanguageText = "held language";
    std::string error;
    const tavrel::SwapReadResult result = tavrel::DecodeSwapFile(bytes, swap, error);
    if (result != tavrel::SwapReadResult::Ok) {
        if (swap.ScriptText != "held script" || swap.LanguageText != "held language") __builtin_trap();
        if ((result == tavrel::SwapReadResult::ReadError) == error.empty()) __builtin_trap();
        return 0;
    }
    if (swap.ScriptText.size() + swap.LanguageText.size() > size + 26) __builtin_trap();
    const std::string saved = tavrel::EncodeSwapFile(swap);
    tavrel::SwapData again;
    if (tavrel::DecodeSwapFile(saved, again, error) != tavrel::SwapReadResult::Ok) __builtin_trap();
    if (tavrel::EncodeSwapFile(again) != saved) __builtin_trap();
    return 0;
}
