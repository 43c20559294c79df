#pragma once
// What the doctor reads of a level-editor project (.prj): the texture map's path, which ends in
// ".tga"; right after it one separator byte, the count of tail infos (its low 16 bits), the tail
// infos (the 8-byte records of the texture-map converter) and the path of the project's wad
// file ended by a blank; and the version at offset 8. Plain C++ over the file's bytes: every
// read past the end of a short file takes the bytes that are there and counts the rest as 0.
#include "shared/formats/tail_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// More tail infos than this are never examined, so never held.
inline constexpr int64_t kDoctorMaxTailInfos = 1024;
// The wad path is looked for in this many bytes after the tail infos.
inline constexpr size_t kProjectWadTextLength = 400;

// The texture map's path in a project's bytes: the text from the drive letter of the last ":\"
// before the first ".tga" (any letter case) through that ".tga" ("" when no ":\" comes before
// it). Returns the 1-based position just past that ".tga", 0 when there is none.
int64_t FindTgaPathInProject(std::string_view project, std::string& tgaPath);

// The same for a file, whose bytes `project` receives; -1 (and "") when it cannot be read.
int64_t FindPathInProjectFile(std::string_view projectPath, std::string& tgaPath, std::string& project);

struct ProjectFacts {
    int32_t Version = 0;
    int64_t TailCount = 0;                // 0 to 65535
    std::vector<sorvane::TailInfo> Tails; // all of them when there are at most 1024, else none
    bool WadPathEnded = false;            // a blank ends the wad path within its 400 bytes
    std::string WadPath;
};

// Reads the fields from the count on; `position` is FindTgaPathInProject's result, which is
// also the 0-based offset of the count.
ProjectFacts ReadProjectFacts(std::string_view project, int64_t position);

} // namespace tavrel
