// Feeds arbitrary text to the reader of objects.h and to the slot rename's finder of a
// member's identifier. Every enumeration the reader finds has a name and members without
// blanks, tabs or line breaks. For every slot, a rename is refused, or it changes the
// identifier's bytes only: the text before and after stays, the reader's table changes in that
// member only, and renaming back gives the text exactly.
#include "platform/text_compare.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/plugins/slot_rename.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Names that hold what the reader looks for, too: a rename must not move its enumerations.
constexpr std::array<std::string_view, 6> kNames = {"HERO",
                                                    "X",
                                                    "enum",
                                                    "object_types",
                                                    "_Enum_Object_Types_9",
                                                    "A_VERY_LONG_SLOT_NAME_0123456789_0123456789"};

// The enumeration whose member a rename changes.
const tavrel::ObjectsEnum* ObjectTypes(const tavrel::ObjectsEnumTable& table) {
    for (const tavrel::ObjectsEnum& record : table)
        if (platform::EqualsNoCase(record.Name, "object_types")) return &record;
    return nullptr;
}

void CheckRename(std::string_view text, int32_t slot, std::string_view newName) {
    tavrel::SlotIdentifier at;
    std::string why;
    std::string renamed;
    if (!tavrel::FindSlotIdentifier(text, slot, at, why)) {
        if (why.empty() || tavrel::RenameSlotInHeader(text, slot, newName, renamed, why)) __builtin_trap();
        return;
    }
    if (at.Offset + at.Length > text.size()) __builtin_trap();
    const std::string_view oldName = text.substr(at.Offset, at.Length);
    if (!tavrel::IsCIdentifier(oldName)) __builtin_trap();
    if (tavrel::RenameSlotInHeader(text, slot, "A,B", renamed, why)) __builtin_trap();
    if (!tavrel::RenameSlotInHeader(text, slot, newName, renamed, why)) __builtin_trap();
    // Only the identifier's bytes change.
    if (renamed.size() != text.size() - at.Length + newName.size()) __builtin_trap();
    if (std::string_view(renamed).substr(0, at.Offset) != text.substr(0, at.Offset)) __builtin_trap();
    if (std::string_view(renamed).substr(at.Offset, newName.size()) != newName) __builtin_trap();
    if (std::string_view(renamed).substr(at.Offset + newName.size()) != text.substr(at.Offset + at.Length))
        __builtin_trap();
    // The reader's table keeps every enumeration and member but the renamed one.
    const tavrel::ObjectsEnumTable before = tavrel::ParseObjectsH(text);
    const tavrel::ObjectsEnumTable after = tavrel::ParseObjectsH(renamed);
    if (before.size() != after.size()) __builtin_trap();
    for (size_t k = 0; k < before.size(); ++k) {
        if (before[k].Name != after[k].Name || before[k].Members.size() != after[k].Members.size())
            __builtin_trap();
        for (size_t m = 0; m < before[k].Members.size(); ++m) {
            const bool renamedMember = &before[k] == ObjectTypes(before) && m == static_cast<size_t>(slot);
            if (!renamedMember && before[k].Members[m] != after[k].Members[m]) __builtin_trap();
        }
    }
    // Found again where it was put, and renaming back gives the text exactly.
    tavrel::SlotIdentifier again;
    if (!tavrel::FindSlotIdentifier(renamed, slot, again, why) || again.Offset != at.Offset ||
        again.Length != newName.size())
        __builtin_trap();
    std::string back;
    if (!tavrel::RenameSlotInHeader(renamed, slot, oldName, back, why) || back != text) __builtin_trap();
}

} // namespace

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

    // Every slot the enumeration has, and one on either side.
    const tavrel::ObjectsEnum* types = ObjectTypes(table);
    const int32_t last = types ? static_cast<int32_t>(std::min<size_t>(types->Members.size(), 64)) : 0;
    for (int32_t slot = -1; slot <= last; ++slot)
        CheckRename(text, slot, kNames[static_cast<size_t>(slot + 1) % kNames.size()]);
    return 0;
}
