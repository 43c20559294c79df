#pragma once
// The records of the object-image catalogue, kept in Tavrel's state object; the .od file that
// stores them is read and written by the level tools.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

struct ObjectImageRecord {
    std::string ImageFile; // picture name in the image folder (a folder read from a file is ignored)
    std::string ObjectName;
    std::string Tr4File;
    std::string LevelName;
    int32_t ObjectType = 0; // 0 to 3, see ObjectTypeNames
    std::string Remarks;    // may hold CR LF
    bool operator==(const ObjectImageRecord&) const = default;
};

// The records 0 .. count - 1 of `records`; the array may hold more (after a load, exactly one
// spare with empty fields), which are not part of the table.
struct ObjectTable {
    int32_t count = 0;
    std::vector<ObjectImageRecord> records;
};

} // namespace tavrel
