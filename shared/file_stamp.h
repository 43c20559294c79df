#pragma once
// What a file on disk was when a program last read or wrote it, so that a later save can tell
// whether another program changed the file meanwhile and ask before it overwrites that change.
#include <cstdint>
#include <string>
#include <string_view>

struct stat;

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

// The stamp of the file whose status is `info`.
FileStamp StampOf(const struct stat& info);

enum class CheckedSave { Written, Changed, Refused, Failed };
// Saves `bytes` over `path`, whose content the program knows as it was when `known` was taken. The
// file is looked at once the save holds its lock, so that no save of another program lands between
// that look and this save: where it is as it was then, or no longer there (nothing on disk would be
// lost), it is written, and `known` becomes the stamp of the file as written (Written). Else
// nothing is written: with `ask` false the result is Changed; with `ask`, the user is asked
// whether to overwrite the change another program made (the question names the file and has No
// as its default), No gives Refused, and Yes saves over the file as it was asked about (a further
// change made while the question was shown is asked about again). Failed: the save failed, with
// the reason in `error`.
CheckedSave SaveOverKnownFile(std::string_view path, std::string_view bytes, FileStamp& known, bool ask,
                              std::string* error);
