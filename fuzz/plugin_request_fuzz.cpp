// Feeds arbitrary lines to the reader of a plug-in message request. A line it takes is at most
// 32 bytes and gives back the same two numbers when written again.
#include "tavrel/plugins/plugin_request.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    int32_t wParam = 0, lParam = 0;
    if (!tavrel::ParsePluginRequest(line, wParam, lParam)) return 0;
    if (size > tavrel::kPluginRequestMaxBytes) __builtin_trap();
    int32_t w = 0, l = 0;
    if (!tavrel::ParsePluginRequest(std::to_string(wParam) + " " + std::to_string(lParam), w, l) || w != wParam ||
        l != lParam)
        __builtin_trap();
    return 0;
}
