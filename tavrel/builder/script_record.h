#pragma once
// The parsed script: one record for script.txt with its include files, one per [Title] or
// [Level] section, and the tables that the directives fill.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// Kept lines of new commands with their line numbers and the names of their files.
struct NewCommandLines {
    std::vector<std::string> Lines;
    std::vector<int32_t> LineNumbers;
    std::vector<std::string> FileNames; // without folder
};

inline constexpr int32_t kSectionTitle = 5;
inline constexpr int32_t kSectionLevel = 6;

struct LevelRecord {
    int32_t Kind = kSectionLevel; // 5 [Title], 6 [Level]
    int32_t LevelFlags = 0;
    std::string Name = "0";
    int32_t AudioTrack = 0;
    std::vector<int32_t> LineNumbers;
    std::vector<std::string> Lines; // cleaned classic command lines
    std::vector<int32_t> SortKeys;
    std::vector<uint8_t> ByteBlock;
    std::vector<std::string> SourceFiles; // without folder
};

// One open file of the include stack.
struct IncludeEntry {
    std::string Path;
    int32_t LinesRead = 0;
};

// The main script and at most this many nested include files.
inline constexpr int32_t kIncludeStackSize = 21;

struct ScriptRecord {
    int32_t OptionFlags = 0;
    int32_t InputTimeOut = 0;
    int32_t Security = 0;
    int32_t PsxExtensionCount = 0;
    std::array<std::string, 3> PsxExtensions{};
    int32_t PcExtensionCount = 0;
    std::array<std::string, 4> PcExtensions{};
    std::vector<std::string> LevelPaths;
    std::vector<std::string> LanguageFiles; // as written in the File= lines
    std::vector<LevelRecord> Levels;
    NewCommandLines OptionsLines;
    std::vector<NewCommandLines> SectionLines; // one per [Title]/[Level] header
    std::vector<IncludeEntry> IncludeStack;
    int32_t CurrentSection = 0;
    bool IgnoreTitle = false;
};

inline constexpr int32_t kOptionFlyCheat = 0x01;
inline constexpr int32_t kOptionLoadSave = 0x02;
inline constexpr int32_t kOptionTitle = 0x04;
inline constexpr int32_t kOptionPlayAnyLevel = 0x08;
inline constexpr int32_t kOptionDemoDisc = 0x80;

struct DefineEntry {
    int32_t Value = 0;
    std::string Name;
    std::string File; // file name without folder
};

struct PluginIdEntry {
    std::string Name;
    int32_t Id = 0;
};

} // namespace tavrel
