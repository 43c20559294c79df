// Feeds arbitrary text to the reader of objects.h. Every enumeration it finds has a name and
// members without blanks, tabs or line breaks. A slot rename's rewrite of the "object_types"
// block changes nothing more when it is done a second time with the same names: it adds no line.
#include "tavrel/frame/objects_h.h"
#include "tavrel/plugins/slot_rename.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

    static const std::vector<std::string> kMembers = {"LARA", "BADDY_1", "NUMBER_OBJECTS"};
    std::string once;
    std::string twice;
    if (!tavrel::ReplaceObjectTypesBlock(text, kMembers, once)) return 0;
    if (!tavrel::ReplaceObjectTypesBlock(once, kMembers, twice) || twice != once) __builtin_trap();
    return 0;
}
