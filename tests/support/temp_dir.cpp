/*
 * Creates a folder with a unique name under the system's temporary folder when constructed and
 * deletes it with all its contents when destroyed. The other members join a relative name to that
 * folder and write, read, create or test for files there. Write and MakeFolder create any missing
 * parent folders first.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "suite_test_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl holds the created folder's name
    // afterwards; on failure the constructor throws and no object exists.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write permission first so read-only test files do not stay behind.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because permissions follows them and would change their targets, which
        // may lie outside the folder.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Every error goes into ec rather than throwing, since an exception escaping a destructor ends
    // the program.
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

std::string TempDir::Write(std::string_view relative, std::string_view bytes) const {
    const fs::path p = fs::path(path_) / std::string(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string TempDir::MakeFolder(std::string_view relative) const {
    const fs::path p = fs::path(path_) / std::string(relative);
    fs::create_directories(p);
    return p.string();
}

std::string TempDir::Read(std::string_view relative) const {
    std::ifstream in(fs::path(path_) / std::string(relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::Exists(std::string_view relative) const { return fs::exists(fs::path(path_) / std::string(relative)); }

} // namespace testing_support
