#pragma once
// The search for a text in the files of a folder: which files are searched, how a found file
// is listed, and the search of one file.
#include "pennick/search_engine.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pennick {

struct FileType {
    std::string_view caption;
    std::string_view extension; // "" for every file
};

inline constexpr std::array<FileType, 6> kFileTypes{{
    {"Text Files (.txt)", ".txt"},
    {"Word Files (.doc)", ".doc"},
    {"Write Files (.wri)", ".wri"},
    {"Rich Text Format files (.rtf)", ".rtf"},
    {"Custom Extension", ""},
    {"All files", ""},
}};
inline constexpr int kCustomExtensionIndex = 4;

// A typed extension must begin with its point.
bool IsValidCustomExtension(std::string_view extension);

// The pattern of a folder listing: every "." of the extension becomes "*." (".txt" gives
// "*.txt"); "*.*" without an extension.
std::string ExtensionPattern(std::string_view extension);

// The files to search, in scan order: with `subfolders` every file of the tree whose
// extension equals `extension` (without regard to case; symbolic links are not followed),
// else the files of the folder that match the extension's pattern. No extension takes every
// file.
std::vector<std::string> CollectCandidateFiles(std::string_view folder, std::string_view extension,
                                               bool subfolders);

// A found file as the list shows it: the path without the searched folder at its front.
std::string ListedPath(std::string_view path, std::string_view folder);

struct FileSearchOptions {
    int mode = kExactMatching;
    bool namesOnly = false; // search the file's name, not its content
    bool unicode = false;   // the words are searched as 16-bit text
};

// True when the file (or its name) holds the text. A file that cannot be read is searched
// as an empty text.
SearchHit SearchFile(std::string_view path, std::string_view findText, const FileSearchOptions& options,
                     const SearchHooks& hooks = {});

} // namespace pennick
