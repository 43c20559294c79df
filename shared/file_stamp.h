#pragma once
// What a file on disk was when a program last read or wrote it, so that a later save can tell
// whether another program changed the file meanwhile and ask before it overwrites that change.
#include <cstdint>
#include <string_view>

struct FileStamp {
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0; // a save that replaces the file gives it a new one
    uint64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file that `path` names (links followed); an empty stamp when there is none.
// Take it before reading the file and right after writing it: a change that slips in between
// then shows as a change, never the other way round.
FileStamp StampOfFile(std::string_view path);

// Before a save over `path`, whose content the program knows as it was when `known` was taken:
// true when the file is as it was then, or no longer there (nothing on disk would be lost), or
// the user answers Yes to overwriting the change another program made. The question names the
// file and has No as its default; No leaves the file as it is.
bool MayOverwriteFile(std::string_view path, const FileStamp& known);
