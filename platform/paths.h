#pragma once
// The path resolver. The programs hold paths as texts in the ANSI code page, written the
// Windows way ("C:\TRLE\script\script.txt") or the Linux way ("/home/me/trle/script").
// Every file-system access of the suite goes through NativePath, which:
//  - accepts "\" and "/" as separators;
//  - maps a drive letter "X:" to the wine prefix ($WINEPREFIX, default ~/.wine,
//    dosdevices/x:);
//  - resolves every component without regard to case: an existing name is used as it is
//    stored; a component that does not exist keeps the spelling given, except that a name
//    that differs only in case from an existing one is reused (so creating "Data" where
//    "data" exists opens "data");
//  - converts the Windows-1252 text to the UTF-8 bytes of Linux names.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The native (UTF-8) path of a program path text. Relative paths stay relative to the
// current folder. "" gives "".
std::string NativePath(std::string_view path);

// A native (UTF-8) path as a program path text (Windows-1252, separators kept as "/").
std::string ProgramPath(std::string_view nativePath);

// The wine prefix folder (native), without a trailing separator.
std::string WinePrefix();

// The Windows form of a path, as a Windows program run through wine reads it: a path that
// already starts with a drive letter keeps it; any other path is made absolute and named by
// the wine drive (dosdevices/x:) whose folder holds it most closely, else by "Z:" with the
// whole native path. Separators become "\"; the text is Windows-1252. "" gives "".
std::string WindowsPath(std::string_view path);

struct DirEntry {
    std::string name; // Windows-1252
    bool isFolder = false;
    bool isHidden = false;   // a name that starts with "."
    bool isReadOnly = false; // no write permission for the owner
    bool isSymlink = false;  // symbolic links are listed, never followed: not a folder
    uint64_t size = 0;
    std::time_t modified = 0;
};

// Lists a folder (program path text), sorted by the byte order of the case-folded names,
// without "." and "..", never following symbolic links. False when the folder cannot be
// read (the list is then empty).
bool ListFolder(std::string_view folder, std::vector<DirEntry>& entries);
// The same list with the names and kinds only (isFolder, isHidden, isSymlink; the rest 0), as
// the directory read gives them: no entry is looked up on its own, so a large tree is walked
// quickly.
bool ListFolderKinds(std::string_view folder, std::vector<DirEntry>& entries);

// Facts of one path without following a final symbolic link. False when it does not exist.
bool StatPath(std::string_view path, DirEntry& entry);

// Which file a path names, as the file system knows it: its device and inode, links and the
// spelling of the path resolved. Two paths name one file exactly when their identities are
// equal; a path that names no file gives the empty identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool Empty() const { return device == 0 && inode == 0; }
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(std::string_view path);

// Windows wildcard match, without regard to case: "*" any run, "?" one character;
// "*.*" matches every name, also one without a point.
bool MatchPattern(std::string_view name, std::string_view pattern);

} // namespace platform
