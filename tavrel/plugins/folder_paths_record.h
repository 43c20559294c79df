#pragma once
// Six folder paths handed to programs outside Tavrel as one record of 1,536 bytes: each field
// 256 bytes, the text followed by blanks (the layout of datapath.bin). The update check writes it as
// BaseFolders.bin for the family's installer, a Windows program, so its paths are in the Windows form.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::string_view kBaseFoldersFileName = "BaseFolders.bin";

struct FolderPathsRecord {
    std::array<std::string, 6> Folder; // Folder1 .. Folder6
};

// The record's bytes. A path too long for its field is left blank rather than cut: a cut path
// names another folder. `tooLong` (when given) receives the fields so blanked, as "FolderN".
std::string EncodeFolderPathsRecord(const FolderPathsRecord& record, std::string* tooLong = nullptr);

// The installer's record: Folder2 the folder of the patcher program, Folder3 the current
// level-editor folder, Folder5 the program folder, Folder6 the folder of Wad Merger; Folder1
// and Folder4 empty. Every path in the Windows form.
FolderPathsRecord BaseFoldersRecord();

} // namespace tavrel
