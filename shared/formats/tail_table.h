#pragma once
// The tail-info table of a level-editor project (.prj): the texture map's name, a space, a
// 32-bit count and one 8-byte record a texture that the rooms use; and the version number at
// offset 8 that gives the map's texture alignment. Everything else in the file is carried
// through untouched, and the file keeps its length.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct TailInfo {
    uint8_t OrgX = 0;     // left edge in the editor's 256-pixel-wide arrangement of the map
    int16_t OrgY = 0;     // top edge, same arrangement
    uint16_t AuxWord = 0; // kept as read
    uint8_t SizeX = 0;    // width minus 1
    uint8_t AuxByte = 0;  // kept as read
    uint8_t SizeY = 0;    // height minus 1
    bool operator==(const TailInfo&) const = default;
};

constexpr size_t kTailInfoSize = 8;
constexpr size_t kProjectVersionOffset = 8;
constexpr int kMaxTailCount = 1023;

// One record from its first kTailInfoSize bytes; the bytes that `record` lacks read as 0.
TailInfo DecodeTailInfo(std::string_view record);

struct ProjectTailTable {
    std::vector<TailInfo> records;
    int TailCount = 0;
    size_t offset = 0; // file offset of the count field
};

// Offset of the "." of the first ".tga " (any letter case), or npos. The text search compares
// characters without regard to case; the byte search compares each byte with the same place of
// ".TGA " or ".tga ". With our one-byte code page both find the same place.
size_t FindTailMarker(std::string_view project, bool byteSearch);

enum class TailTableResult { Ok, BadCount, PastEnd };

// Reads the count and the records of the table that starts 5 bytes after the marker. `count`
// receives the count that was read (its low 16 bits), also when it is refused. Only counts of
// 1 to 1,023 are accepted, and the whole table must lie inside the file.
TailTableResult ReadTailTable(std::string_view project, size_t marker, ProjectTailTable& table, int& count);

// Writes the version (low 16 bits at offset 8), the count (high 16 bits zero) and the records
// into the project's bytes in place. False when the table no longer fits the bytes.
bool PatchTailTable(std::string& project, const ProjectTailTable& table, int version, std::string& error);

// The texture map's name in `text` (the end of a project): each ".tga" gives a candidate that
// runs from the drive letter of the last ":\" before it (after the previous candidate) to the
// "a" of ".tga". The search stops at the first candidate for which `exists` is true, or at a
// ".tga" without a drive path before it; the last candidate is returned ("" when none).
std::string FindMapNameInText(std::string_view text, const std::function<bool(const std::string&)>& exists);

// How much of the project's end the map-name search looks at.
constexpr size_t kMapNameWindow = 40960;

} // namespace sorvane
