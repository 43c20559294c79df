#pragma once
// The enumerations of the level-editor folder's objects.h (object slots, static slots and the
// other numbered sets of the game), read whenever a folder's data is loaded. A member's number
// is its position in its enumeration; written values ("= 5") stay part of the member's text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct ObjectsEnum {
    std::string Name;                 // the text between "enum" and "{", trimmed
    std::vector<std::string> Members; // in file order, blanks and line breaks removed
};

using ObjectsEnumTable = std::vector<ObjectsEnum>;

// The enumerations of an objects.h text. An "enum" that no "{" follows ends the scan; a body
// without its closing "}" runs to the end of the text.
ObjectsEnumTable ParseObjectsH(std::string_view text);

// Reads the file into the state's table. A file that is missing or cannot be read is shown
// (with the system's reason when it is there), empties the table and gives false.
bool ReadObjectsH(std::string_view path);

// The "object_types" enumeration of the state's table (name without regard to case); nullptr
// when it has none.
const ObjectsEnum* FindObjectTypes();

// The member of "object_types" at the slot's position; "<UNKNOWN>" for a slot it does not have,
// and, after a message, when the table has no "object_types".
std::string GetObjectSlotName(int32_t slot);

} // namespace tavrel
