#pragma once
// The installer settings, Settings_installer.bin in the folder InstallerForZarnak of the Program
// Files folder: the family's installer writes it first, Kelbrin completes and rewrites it at the
// start of every version restore, Tavrel's first start reads it. The file is the record alone,
// 1,026 bytes, little-endian:
//   0   256  TrleFolder       level-editor folder
//   256 256  ProgramFolder    Tavrel's folder (its Versions folder holds the snapshots)
//   512 256  WadMergerFolder  folder of the Wad Merger program
//   768 2    IgnoreWadMerger  -1: no Wad Merger is used
//   770 256  WadMergerExe     the Wad Merger program (a full path)
// Texts are ANSI, padded with blanks.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr size_t kInstallerSettingsSize = 1026;
inline constexpr size_t kInstallerTextWidth = 256;
inline constexpr std::string_view kInstallerFolderName = "InstallerForZarnak";
inline constexpr std::string_view kInstallerSettingsName = "Settings_installer.bin";

// The texts as stored (up to 256 bytes); readers trim them (TrimNulls).
struct InstallerSettings {
    std::string TrleFolder;
    std::string ProgramFolder;
    std::string WadMergerFolder;
    bool IgnoreWadMerger = false;
    std::string WadMergerExe;
};

// The record from the first bytes of a file; bytes missing from a shorter file read as zeros.
InstallerSettings DecodeInstallerSettings(std::string_view bytes);
// The record as its 1,026 bytes. False (with the reason) when a text is longer than its field:
// a path cut short would name another folder.
bool EncodeInstallerSettings(const InstallerSettings& settings, std::string& bytes,
                             std::string* error = nullptr);

// <Program Files>\InstallerForZarnak and the file in it.
std::string InstallerSettingsFolder();
std::string InstallerSettingsPath();

// Reads the record from a file; false when the file is missing or cannot be read.
bool ReadInstallerSettings(std::string_view path, InstallerSettings& settings);

} // namespace tavrel
