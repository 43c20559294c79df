#pragma once
// Pennick's documents without the window: the command line, the caption, the rule that asks
// for a file name, and the list of recently used files with its file pnk.bin.
#include "shared/line_ends.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pennick {

// The list of recent files, most recently used first. pnk.bin holds exactly one: a signed
// 32-bit count, then 11 slots of 256 characters (a path padded with blanks). Slot 10 is never
// used by the list; it is carried as read.
struct RecentFileList {
    static constexpr int kSlots = 11;
    static constexpr int kMaxEntries = 10;
    static constexpr size_t kSlotLength = 256;
    static constexpr size_t kFileSize = 4 + kSlots * kSlotLength; // 2,820 bytes

    int32_t count = 0;
    std::array<std::string, kSlots> paths; // as stored; read them through Entry

    // Entry i, trimmed.
    std::string Entry(int i) const;
};

// Puts `path` first, keeping every other entry that differs from it (without regard to case),
// at most 10 in all. False, with nothing changed, when it is already first.
bool AddRecentFile(RecentFileList& list, std::string_view path);

// Adds to `list` the first entries (at most 4) of `other` that it lacks, each put first in
// turn, as at the end of a run when another instance may have saved its own list.
void MergeRecentFiles(RecentFileList& list, const RecentFileList& other);

// The record from the bytes of pnk.bin. A count outside 0 to 10 gives an empty list; a short
// file gives the entries whose slots are complete.
RecentFileList ParseRecentFiles(std::string_view bytes);
// The 2,820 bytes of pnk.bin. An entry longer than its slot is left out: cut short, it
// would name another file.
std::string FormatRecentFiles(const RecentFileList& list);
// pnk.bin in `folder`; a missing or unreadable file gives an empty list.
RecentFileList LoadRecentFiles(std::string_view folder);
// Saves `list` as pnk.bin in `folder`, with the newest entries of the list saved there (by another
// instance, at the end of its run) merged into it first (MergeRecentFiles), as the file stands once
// the save holds its lock.
bool SaveRecentFiles(std::string_view folder, RecentFileList& list);

// What the user is told when a file opens, because an edit changes more of it than the lines
// edited: NUL bytes, mixed line ends. "" when nothing is to be told.
std::string OpenedFileWarning(std::string_view path, std::string_view bytes);

// The path of the file to open from the whole command-line text: the text between double
// quotes when it starts with one, else the text as it stands.
std::string PathFromCommandLine(std::string_view commandLine);

// "name - full path".
std::string DocumentCaption(std::string_view documentPath);

// A document whose path holds "Untitled" anywhere (in any case) is saved under a new name.
bool NeedsFileName(std::string_view documentPath);

// The path of a new document in `programFolder`.
std::string UntitledPath(std::string_view programFolder);

} // namespace pennick
