#pragma once
// Archives written by the tests: zip files through libarchive's writer (names exactly as given,
// links and folders too) and small RAR 4 and RAR 5 archives whose files are stored, not packed.
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

struct ArchiveEntry {
    std::string name;
    std::string data;
    mode_t type = 0100000; // a regular file (AE_IFREG)
    std::string link;      // target of a symbolic link
};

inline constexpr mode_t kArchiveFolder = 0040000;  // AE_IFDIR
inline constexpr mode_t kArchiveSymlink = 0120000; // AE_IFLNK

// Writes the zip; returns its path.
std::string WriteZip(const std::string& path, const std::vector<ArchiveEntry>& entries);
// The bytes of the same zip, for a server to hand out.
std::string ZipBytes(const std::vector<ArchiveEntry>& entries);

// Writes a RAR 4 archive of regular files, each stored; returns its path.
std::string WriteStoredRar4(const std::string& path, const std::vector<ArchiveEntry>& files);
// Writes a RAR 5 archive of regular files and folders ("/" separated names), files stored;
// returns its path.
std::string WriteStoredRar5(const std::string& path, const std::vector<ArchiveEntry>& entries);

} // namespace testing_support
