// The registry text reader (and the mount table reader) skip whatever they cannot read. The
// input's first line names the key to look for; the whole input is the file.
#include "platform/system_info.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::RegistryValue> values;
    platform::FindRegistryKeyValues(text, text.substr(0, text.find('\n')), values);
    platform::FindRegistryKeyValues(text, "Software\\Vendor\\Tool", values);
    (void)platform::ParseMountTable(text);
    return 0;
}
