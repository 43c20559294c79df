#pragma once
// Level-editor folders: the game's folder with tomb4.exe, data, script and the other standard
// subfolders. Tavrel remembers up to ten of them in its settings and works on one at a time;
// loading a folder brings its engine files up to date and reads what the editors need of it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One syntax line for the script editor's tool tip.
struct SyntaxEntry {
    std::string Key;          // the help file's tag ("Organizer="); empty for a constant
    std::string Syntax;       // one line
    std::string ConstantName; // the constant's name; empty for a help-file entry
};

struct CommandSyntaxTables {
    std::vector<SyntaxEntry> NewCommandSyntaxList;
    std::vector<SyntaxEntry> OldCommandSyntaxList;
};

// The standard subfolders, parents before their children.
inline constexpr std::array<std::string_view, 10> kTrleSubfolders = {
    "\\script",         "\\tools", "\\pix",
    "\\audio",          "\\data",  "\\graphics",
    "\\graphics\\wads", "\\sound", "\\sound\\LevelSFX Creator",
    "\\sound\\samples",
};

// The folder holds tomb4.exe and a data subfolder (the verdict goes to the program log).
bool IsTrleFolder(std::string_view folder);

// Asks for a folder and makes it current (adding it to the list when it is new). False when the
// user cancelled or the folder was refused; the list is then unchanged.
bool AddTrleFolder();

// Offers to create each missing standard subfolder of `newFolder`, copying into it the files of
// the same subfolder of `previousFolder` (which is replaced by another listed folder when it no
// longer exists).
void CheckTrleSubfolders(std::string_view newFolder, std::string& previousFolder);

// The syntax entries of the named constants that describe a command's syntax (CUST_, ADD_ and
// PARAM_ constants whose description holds "Syntax:").
std::vector<SyntaxEntry> ConstantSyntaxEntries();

// Loads the current level-editor folder's data. False when its sound list or script is missing
// or cannot be read (the message says which, with the system's reason).
bool LoadTrleFolderData();

// The first of the files that loading `folder` needs that is missing or cannot be read, with
// why: "missing file <path>" or "cann't read file <path>: <reason>"; "" when all can be read.
std::string TrleFolderFileProblem(std::string_view folder);

} // namespace tavrel
