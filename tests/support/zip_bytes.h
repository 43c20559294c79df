#pragma once
// Zip archives made by the tests: regular files with the names and contents given, names taken
// as they are (so a test can also make an entry that would leave its folder).
#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using ZipFiles = std::vector<std::pair<std::string, std::string>>;

inline std::string ZipBytes(const ZipFiles& files) {
    size_t room = 4096;
    for (const auto& [name, data] : files) room += 2 * (name.size() + data.size()) + 256;
    std::string out(room, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const auto& [name, data] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

// Writes the archive to `path` and returns the path.
inline std::string WriteZip(const std::string& path, const ZipFiles& files) {
    std::ofstream(path, std::ios::binary) << ZipBytes(files);
    return path;
}

} // namespace testing_support
