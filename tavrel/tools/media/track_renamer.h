#pragma once
// The audio track renamer's operations on one folder: the game's short track names (005.wav)
// to long names with the title (005_Secret.wav) and back, and the other game's tracks
// (xa<group>_<name>.wav) to numbered tracks from a start number on.
//
// A rename never deletes or replaces a file: a new name already taken (in any letter case) or
// a rename that fails leaves the file as it is and lists it among the skipped ones.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The 54 long names of the game's tracks ("005_Secret.wav").
const std::vector<std::string>& LongTrackNames();

// The table of the other game's track names: one name a line, lines of ";" and empty lines
// ignored. Every name must be "xa", a group number 1 to 17, "_", a title of letters, digits
// and "_", and ".wav" in any case; no name twice. The result is in remap order: by group, then
// by name byte by byte. False with `error` naming the line otherwise.
bool ParseChroniclesTrackNames(std::string_view text, std::vector<std::string>& names, std::string& error);
// The table of the program folder's chronicles_track_names.txt.
inline constexpr std::string_view kChroniclesTrackFile = "chronicles_track_names.txt";
bool LoadChroniclesTrackNames(std::vector<std::string>& names, std::string& error);

// Before each file (or table entry): its index from 0 and the total.
using RenameProgress = std::function<void(size_t index, size_t total)>;

struct RenameReport {
    long files = 0;   // wav files in the folder
    long found = 0;   // files the operation looked at (numeric names; table names present)
    long renamed = 0;
    std::vector<std::string> skipped; // file names that kept their name against the rule
};

// Numeric bare names of exactly three characters with a table entry get the long name.
RenameReport ShortToLongNames(std::string_view folder, const RenameProgress& progress);
// Long names (three digits and "_" first) get their three digits back; others stay.
RenameReport RestoreShortNames(std::string_view folder, const RenameProgress& progress);
// The table's files present in the folder become start, start + 1 ... followed by "_" and the
// name, in table order.
RenameReport RemapChroniclesTracks(std::string_view folder, const std::vector<std::string>& names, int32_t start,
                                   const RenameProgress& progress);

// Renames a file inside `folder` without replacing anything; false when the new name is taken
// (any case) or the rename fails.
bool RenameInFolder(std::string_view folder, std::string_view oldName, std::string_view newName);

} // namespace tavrel
