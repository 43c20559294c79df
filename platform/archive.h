#pragma once
// Unpacking of zip and rar archives. No entry may land outside the target folder: names with a
// ".." part, absolute names, names with a drive prefix, symbolic and hard links (and any other
// entry that is neither a file nor a folder) are refused, and so is an entry whose way leads
// through a symbolic link already in the target folder. The other entries are extracted all
// the same, and the refused ones are named in the report.
//
// Names in the archive are taken as "\" or "/" separated; existing files and folders in the
// target are matched without regard to case, as the path resolver does. Paths and names are
// program texts (Windows-1252).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ExtractOptions {
    bool keepFolders = true; // false: every file lands directly in the target folder
    bool overwrite = true;   // false: an existing file is kept and its entry skipped
};

struct ExtractReport {
    std::vector<std::string> extracted; // entry names written
    std::vector<std::string> skipped;   // entries whose file existed (without overwrite)
    std::vector<std::string> refused;   // entries that would have landed outside the target
    std::string error;                  // the first failure; "" when there was none
};

// Extracts `archive` into `targetFolder`, which must exist. False when the archive cannot be
// read to its end, an entry cannot be written, or an entry was refused. A file whose data does
// not match the checksum the archive stores for it is not put in place.
bool ExtractArchive(std::string_view archive, std::string_view targetFolder, const ExtractOptions& options,
                    ExtractReport& report);

struct ArchiveEntry {
    std::string name; // as stored, Windows-1252
    uint64_t size = 0;
    bool isFolder = false;
    bool refused = false; // extraction would refuse it
};

// The entries of an archive file or of archive bytes in memory. False (with `error`) when the
// archive cannot be read to its end; `entries` then holds those read before the failure.
bool ListArchive(std::string_view archive, std::vector<ArchiveEntry>& entries, std::string& error);
bool ListArchiveBytes(std::string_view bytes, std::vector<ArchiveEntry>& entries, std::string& error);

} // namespace platform
