#pragma once
// The object-image catalogue: for each object worth finding again, a small square picture and
// a few descriptive fields. On disk it is an object database file (.od) with the pictures as
// separate files in the folder "ObjImages" beside it; the file refers to pictures by name only,
// so a database and its image folder move together.
//
// The .od file is little-endian, with no header but the record count; each record holds, in
// this order: ImageFile, LevelName, ObjectName, Remarks (length-prefixed texts), ObjectType
// (32-bit) and Tr4File (a length-prefixed text). Note that this is not the record's own order.
#include "tavrel/frame/object_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The four object types in list order; the number of each is its index.
inline constexpr const char* kObjectTypeNames[] = {"Moveables", "Static Mesh", "Sprites", "Font & Sky"};

inline constexpr std::string_view kDefaultObjectDatabaseName = "ObjImages.od";
inline constexpr std::string_view kObjectImageFolderName = "ObjImages";

// The file's bytes for the whole table; ImageFile is written as its file name.
std::string EncodeObjectDatabase(const ObjectTable& table);
// The table that the bytes hold. False with the reason when the count or a length is negative
// or runs past the bytes (checked before anything is allocated); `table` is then untouched.
bool DecodeObjectDatabase(std::string_view bytes, ObjectTable& table, std::string& error);

// Replaces `table` by the file's contents; a failed load leaves it as it was. The reason of a
// failure goes to `error` when given; neither procedure shows a message.
bool LoadObjectDatabase(std::string_view path, ObjectTable& table, std::string* error = nullptr);
// Writes the table through the atomic-write helper: a failed save leaves the old file.
bool SaveObjectDatabase(std::string_view path, const ObjectTable& table, std::string* error = nullptr);

// The image folder of a database file: its folder followed by "ObjImages".
std::string ObjectImageFolder(std::string_view databasePath);
// The path of a record's picture: the folder joined to the file name of `imageFile`. Names
// that would leave the folder ("", "." and "..") give "", so no caller reaches outside it.
std::string ObjectImagePath(std::string_view imageFolder, std::string_view imageFile);

} // namespace tavrel

namespace tavrel {

// The words of a search box: none for a box that is blank; else its trimmed text split at every
// blank, so that two blanks in a row give an empty word (which matches any non-empty field).
std::vector<std::string> SplitSearchWords(std::string_view boxText);

struct ObjectSearch {
    std::vector<std::string> LevelNameWords;
    std::vector<std::string> ObjectNameWords;
    std::vector<std::string> Tr4FileWords;
    std::vector<std::string> RemarkWords;
    int32_t TypeFilter = -1; // -1: any type
};

// The indices of the records that match, in table order: the type when filtered, and every word
// of each list found in its field, letters compared without regard to case. `progress` gets
// (count, index + 1) for each record.
std::vector<int32_t> FindObjectRecords(const ObjectTable& table, const ObjectSearch& search,
                                       const std::function<void(double, double)>& progress = {});

// Deletes the record at position `foundPosition` of the found list: the table's last record
// takes its place (so the table's order is not kept), the found list is mended to keep pointing
// at the same records, loses that entry, and the position steps back by one (not below 0).
// Nothing when the list is empty or the position is outside it.
void DeleteFoundObject(ObjectTable& table, std::vector<int32_t>& foundList, int32_t& foundPosition);

} // namespace tavrel
