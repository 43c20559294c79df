#pragma once
// Renaming a moveable object slot, as plug-in installations do: the slot's name changes in
// Wad Merger's TR4Objects.dat, in the "object_types" enumeration of the level-editor folder's
// objects.h and of Wad Merger's copy of it, and in the loaded ObjectsEnumTable.
//
// TR4Objects.dat, little-endian: a signed 32-bit count N, N names each as a 32-bit length and
// its bytes, then further data that is kept byte for byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct Tr4ObjectNames {
    std::vector<std::string> Names;
    std::string Tail; // the bytes after the names
};

// Reads the names of TR4Objects.dat. False (with `error`) when the count is negative or a count
// or length runs past the end of the bytes.
bool ParseTr4ObjectNames(std::string_view bytes, Tr4ObjectNames& names, std::string& error);
// The file's bytes for `names`, followed by `tail`.
std::string MakeTr4ObjectNames(const std::vector<std::string>& names, std::string_view tail);

// The "enum object_types { ... };" block written for `members`, one member a line.
std::string MakeObjectTypesBlock(const std::vector<std::string>& members);
// `text` (an objects.h) with every copy of its "object_types" block replaced by the block of
// `members`; False when it has no "enum object_types".
bool ReplaceObjectTypesBlock(std::string_view text, const std::vector<std::string>& members,
                             std::string& replaced);

// A name a slot can be given: a member's text becomes a line of objects.h and a name of
// TR4Objects.dat, so it holds identifier characters and a written value ("=5", "=-1") only, and
// no name can add lines to the header.
bool IsMemberText(std::string_view name);

// The files a slot rename writes: TR4Objects.dat and objects.h in Wad Merger's folder, and the
// level-editor folder's objects.h.
struct SlotNameFiles {
    std::string Names;
    std::string MergerHeader;
    std::string Header;
};
SlotNameFiles FindSlotNameFiles();

// Gives the slot the new name everywhere. Every file is read and checked before any is written;
// all of them are written to temporary files first and replaced only when every one is written,
// and the table in memory changes after them.
// A failure is shown (critical, OK) and gives False.
bool RenameObjectSlot(int32_t slot, std::string_view newName);

} // namespace tavrel
