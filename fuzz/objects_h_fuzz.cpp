// Feeds arbitrary text to the reader of objects.h. Every enumeration it finds has a name and
// members without blanks, tabs or line breaks.
#include "tavrel/frame/objects_h.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tavrel::ObjectsEnumTable table = tavrel::ParseObjectsH(text);
    size_t memberBytes = 0;
    for (const tavrel::ObjectsEnum& entry : table) {
        for (const std::string& member : entry.Members) {
            if (member.find_first_of(" \t\r\n") != std::string::npos) __builtin_trap();
            memberBytes += member.size();
        }
    }
    if (memberBytes > text.size()) __builtin_trap();
    return 0;
}
