// Archive listing from untrusted bytes: names, sizes and the refusal check stay in bounds.
#include "platform/archive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<platform::ArchiveEntry> entries;
    std::string error;
    platform::ListArchiveBytes(std::string_view(reinterpret_cast<const char*>(data), size), entries, error);
    for (const platform::ArchiveEntry& e : entries) {
        if (!e.name.empty()) (void)e.name.back();
    }
    return 0;
}
