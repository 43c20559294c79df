#pragma once
// What the version chooser shows of the snapshot folders: one line per folder with the engine
// library's version and date and the program's version, in version order, and the history of
// a snapshot; and which snapshot holds the version installed now.
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One line of the chooser's list.
struct SnapshotLine {
    std::string Text;
    int FolderIndex = 0; // index in the folder list it was made from
};

// "1.5.0.47     1.0.0.0      14:03:2012": the engine library's version and the program's
// version, each padded or cut to 12 characters, and the library's file date. Unknown parts
// read "?.?.?.?", "?.?.?" and "??:??:????".
std::string MakeSnapshotLineText(std::string_view folder);
// The lines of `folders`, in version order of the folders' names.
std::vector<SnapshotLine> MakeSnapshotLines(const std::vector<std::string>& folders);

// The snapshot folder of the engine library of the level-editor folder; "" when that folder
// holds no engine library with a version, so that no snapshot counts as the installed one.
std::string InstalledSnapshotFolder(std::string_view trleFolder);

// The history text of a snapshot as the chooser shows it, or the error text when its list is
// missing.
std::string ReadSnapshotHistory(std::string_view folder);

} // namespace tavrel
