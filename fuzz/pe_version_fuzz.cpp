// The version block reader stays inside the file whatever its headers, tables and resource
// directories claim.
#include "platform/pe_version.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string block;
    if (platform::FindVersionBlock(bytes, block) && block.size() > platform::kMaxVersionBlockSize)
        __builtin_trap();
    return 0;
}
