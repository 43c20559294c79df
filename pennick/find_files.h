#pragma once
// The search for a text in the files of a folder: which files are searched, how a found file
// is listed, and the search of one file.
#include "pennick/search_engine.h"
#include "platform/atomic_file.h"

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

// The search of many files for one text: the words are prepared once, and every file is read
// into the same buffer and case folded there.
class FileSearcher {
  public:
    FileSearcher(std::string_view findText, const FileSearchOptions& options);
    ~FileSearcher();
    FileSearcher(const FileSearcher&) = delete;
    FileSearcher& operator=(const FileSearcher&) = delete;

    // True when the file (or its name) holds the text. A file that is gone is searched as an
    // empty text; one that cannot be read, or that is not a regular file, is not searched at all,
    // and ReadProblem tells why.
    SearchHit Search(std::string_view path, const SearchHooks& hooks = {});
    // Why the file of the last Search could not be read, as ReadProblemOf (shared/file_ops.h) says
    // it; "" when it was searched.
    const std::string& ReadProblem() const { return readProblem_; }

    bool SearchesFor(std::string_view findText, const FileSearchOptions& options) const;

  private:
    // Reads the whole file into the front of buffer_ and gives its length and its status in `st`;
    // a file that is not regular is not read. False with errno set when it cannot be opened or read.
    bool Fill(const std::string& path, struct stat& st, size_t& length);
    // Reads the whole file into the front of buffer_ and gives the bytes read; 0 for a file
    // that is gone, or that cannot be read or is not a regular file (readProblem_ tells why).
    size_t Read(std::string_view path);

    std::string findText_;
    FileSearchOptions options_;
    std::vector<std::string> words_;
    std::string buffer_;           // grows to the largest file read
    std::string firstLetterForms_; // every character that folds to the first word's first one
    std::string folderPath_;       // of the last file opened, and the folder open
    std::string readProblem_;      // of the last file searched
    platform::FolderToRead folder_;
};

// One file searched on its own (FileSearcher::Search).
SearchHit SearchFile(std::string_view path, std::string_view findText, const FileSearchOptions& options,
                     const SearchHooks& hooks = {});

} // namespace pennick
