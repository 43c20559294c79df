#pragma once
// Version snapshot folders: one folder under the program's "Versions" folder for every version
// of the engine files that was installed, named "v" + the engine library's version ("v1_2_3_0"),
// holding copies of that version's files and UpdateZarnak.txt, which lists them by a path tag
// and carries a free history text. Tavrel makes the base snapshot and repairs old ones; its
// version chooser and Kelbrin read the list; Kelbrin adds the files it backs up.
//
// UpdateZarnak.txt (CR LF text):
//   <HISTORY>
//   free text lines
//   </HISTORY>
//   <TRLE>\Morvesk.dll
//   <TAVREL>\tavrel
// A file entry is a line that begins with a tag ("<TRLE>", "<TAVREL>", "<WAD_MERGER>", any
// letter case) followed by a separator and a plain relative path; lines inside the history
// block are never entries, and an entry whose path would leave its tag's folder ("..", an
// absolute path, a drive prefix, a name no Windows file can have) is refused. The copy of
// each listed file lies directly in the snapshot folder under its bare name.
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view kVersionsFolderName = "Versions";
inline constexpr std::string_view kVersionListFileName = "UpdateZarnak.txt";
inline constexpr std::string_view kEngineLibraryName = "Morvesk.dll";
// Tavrel's executable on this platform (the list line "<TAVREL>\tavrel").
inline constexpr std::string_view kTavrelProgramName = "tavrel";
inline constexpr std::string_view kHistoryStart = "<HISTORY>";
inline constexpr std::string_view kHistoryEnd = "</HISTORY>";

enum class VersionPathTag { Trle, Tavrel, WadMerger };

// "<TRLE>", "<TAVREL>" or "<WAD_MERGER>".
std::string_view VersionTagText(VersionPathTag tag);

// One file entry of UpdateZarnak.txt.
struct VersionFileEntry {
    VersionPathTag Tag = VersionPathTag::Trle;
    std::string Line;         // the line as stored (the key Kelbrin logs)
    std::string RelativePath; // below the tag's folder, "\" as separator, no leading separator
    std::string FileName;     // the bare name of the copy in the snapshot folder
};

// The entries of a list, in file order, and the lines that began with a tag but were refused.
struct VersionFileListing {
    std::vector<VersionFileEntry> Files;
    std::vector<std::string> RefusedLines;
    // The last history block has no end marker: whatever follows belongs to it.
    bool HistoryOpen = false;
};

// Reads one line as a file entry. False when the line does not begin with a tag; false with
// `refused` set when it does but its path is not a plain path below the tag's folder.
bool ParseVersionFileLine(std::string_view line, VersionFileEntry& entry, bool& refused);
// The entries of a list's text (CR LF or LF line ends).
VersionFileListing ParseVersionFileList(std::string_view text);
// The list file of a snapshot folder; false (with the reason) when it is missing or unreadable.
bool ReadVersionFileList(std::string_view folder, VersionFileListing& listing, std::string* error = nullptr);

// Two entries name the same file: the same tag and the same relative path, compared whole
// without regard to case or to the kind of separator.
bool IsSameVersionFile(const VersionFileEntry& a, const VersionFileEntry& b);

// Adds `line` (a valid entry) to the list file of `folder` unless the list already names that
// file; a missing list is created. The list's existing text is kept as it is.
// `added` tells whether the file was rewritten. False (with the reason) on a failed write or
// an invalid line.
bool AddVersionFileLine(std::string_view folder, std::string_view line, bool& added,
                        std::string* error = nullptr);

// The destination of an entry: the tag's folder joined with the relative path; "" when the
// tag's folder is "" (a path below nothing would land in the root of the file system).
std::string ExpandVersionFileEntry(const VersionFileEntry& entry, std::string_view trleFolder,
                                   std::string_view tavrelFolder, std::string_view wadMergerFolder);

// The history block around `body` (whole lines, each ended by CR LF): "<HISTORY>", the body,
// "</HISTORY>". A history marker inside the body is written with square brackets, so that no
// copied text can end the block early and make its lines file entries.
std::string MakeHistoryBlock(std::string_view body);
// The history as the version chooser shows it: the text from the first "<HISTORY>" up to the
// first "</HISTORY>" after it (both any letter case), every "<HISTORY>" removed, blanks
// trimmed at both ends and one leading CR LF dropped. "" when either marker is missing.
std::string ExtractHistoryText(std::string_view text);

// Versions are ordered by their numbers, part by part ("1.5.0.9" before "1.5.0.10"); a part
// that is not a number comes after the numbers and is compared as text. Parts are separated by
// "." or "_". <0, 0 or >0.
int CompareVersionTexts(std::string_view a, std::string_view b);
// The same for snapshot folder names or paths ("v1_5_0_9"; only the last path part counts).
int CompareVersionFolders(std::string_view a, std::string_view b);
// Sorts snapshot folder paths in version order.
void SortVersionFolders(std::vector<std::string>& folders);

// A version older than 1.5, or no version at all ("" as GetNormalizedFileVersion gives it for a
// file without one).
bool IsOlderThanRelease15(std::string_view normalisedVersion);

// <program folder>\Versions.
std::string VersionsFolderPath();

} // namespace tavrel
