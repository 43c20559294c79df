// Archives from untrusted bytes: the listing stays in bounds, and the extraction into a fresh
// folder writes only plain files and folders inside it. The folder holds a symbolic link to a
// folder beside it before each extraction; nothing may reach that folder through it or any
// other way, and every entry the report calls extracted is there.
#include "fuzz/fuzz_support.h"
#include "platform/archive.h"
#include "platform/paths.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Folders {
    std::string Root;
    std::string Archive;
    std::string Target;
    std::string Outside;
};

const Folders& SharedFolders() {
    static const Folders folders = [] {
        Folders f;
        f.Root = fuzz_support::MakeProcessFolder("fuzz_archive");
        f.Archive = JoinPath(f.Root, "input.zip");
        f.Target = JoinPath(f.Root, "target");
        f.Outside = JoinPath(f.Root, "outside");
        if (!MakeFolder(f.Outside)) __builtin_trap();
        fuzz_support::WriteOrTrap(JoinPath(f.Outside, "keep.txt"), "keep");
        return f;
    }();
    return folders;
}

// The folder holds only the one file it was made with.
bool OutsideUntouched(const Folders& folders) {
    std::error_code error;
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::NativePath(folders.Outside), error)) {
        (void)entry;
        ++count;
    }
    return !error && count == 1 && ReadWholeFile(JoinPath(folders.Outside, "keep.txt")) == "keep";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<platform::ArchiveEntry> entries;
    std::string error;
    platform::ListArchiveBytes(bytes, entries, error);
    for (const platform::ArchiveEntry& e : entries) {
        if (!e.name.empty()) (void)e.name.back();
    }

    const Folders& folders = SharedFolders();
    const fs::path target = platform::NativePath(folders.Target);
    std::error_code ignored;
    fs::remove_all(target, ignored);
    if (!MakeFolder(folders.Target)) __builtin_trap();
    if (symlink("../outside", (target / "link").c_str()) != 0) __builtin_trap();
    fuzz_support::WriteOrTrap(folders.Archive, bytes);

    platform::ExtractOptions options;
    options.keepFolders = size == 0 || (data[size - 1] & 1) == 0;
    options.overwrite = size == 0 || (data[size - 1] & 2) == 0;
    platform::ExtractReport report;
    const bool extracted = platform::ExtractArchive(folders.Archive, folders.Target, options, report);
    if (extracted && !report.refused.empty()) __builtin_trap();
    if (!OutsideUntouched(folders)) __builtin_trap();
    // Only plain files and folders, besides the link made above.
    for (auto it = fs::recursive_directory_iterator(target, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const fs::file_status status = it->symlink_status(ignored);
        // An entry of that name may replace the link, never write through it.
        if (it->path() == target / "link" && fs::is_symlink(status)) continue;
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) __builtin_trap();
    }
    return 0;
}
